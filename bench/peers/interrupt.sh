#!/bin/bash
# interrupt.sh
#
# Floods its terminal with coloured lines until Ctrl+C, answers each Ctrl+C with bells and
# floods again: the first bell that reaches the terminal is the reply the benchmark times. The
# kernel sends the interrupt before it empties the terminal's output queue, and it may empty it
# after a reply was written: the reply is rung every 10 ms for half a second. The terminal does
# not echo: the echo of Ctrl+C ("^C") after the ESC of a sequence the interrupt cut short would
# make it a string (ESC ^) that swallows the bells.
stty -echo
line=$(printf '\033[32my\033[0m')
exec {pause}<> <(:)
while :; do
	trap 'for i in {1..50}; do read -r -t 0.01 -u "$pause"; printf "\a"; done' INT
	yes "$line"
done
