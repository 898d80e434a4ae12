#!/bin/bash
# session.sh headless|xvfb WIDTHxHEIGHT COMMAND...
#
# Runs COMMAND, under an X server of its own for xvfb: Xvfb on display :1 with a screen of
# WIDTHxHEIGHT, its process id exported as PEERS_XPID so that drain.sh can count its CPU time.
# The benchmark runs this in a private mount, process and network namespace, so display :1 is
# this run's alone and every process left behind dies with the namespace.

display=$1
screen=$2
shift 2
if [ "$display" = xvfb ]; then
	Xvfb :1 -screen 0 "${screen}x24" -nolisten tcp -noreset > /tmp/xvfb.log 2>&1 &
	xpid=$!
	for _ in $(seq 200); do
		[ -S /tmp/.X11-unix/X1 ] && break
		kill -0 "$xpid" 2> /dev/null || break
		sleep 0.05
	done
	if [ ! -S /tmp/.X11-unix/X1 ]; then
		echo "PEERS ERROR: Xvfb did not start: $(tail -n 2 /tmp/xvfb.log | tr '\n' ' ')"
		exit 3
	fi
	export DISPLAY=:1 PEERS_XPID=$xpid
fi
"$@"
status=$?
[ -n "$xpid" ] && kill "$xpid"
exit $status
