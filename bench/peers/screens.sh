#!/bin/bash
# screens.sh new|scroll LINES
#
# Rewrites the whole 200 x 60 screen every 4 ms, for ever: cursor home, then sixty rows of
# exactly 200 characters, each a line number in hexadecimal and a line of LINES (a file of
# lines of 191 characters). "new": every screen holds sixty lines never shown before, so
# nothing a terminal cached from an earlier screen helps. "scroll": every screen is the last one
# moved up by three lines with three new lines below, as scrolling output looks.

mode=$1
mapfile -t pool < "$2"
count=${#pool[@]}
# read -t on a pipe nobody writes to: a pause without starting a process.
exec {pause}<> <(:)
stty -echo
printf '\033[?25l'
top=0
while :; do
	if [ "$mode" = new ]; then
		top=$((top + 60))
	else
		top=$((top + 3))
	fi
	screen=$'\033[H'
	for ((row = 0; row < 60; row++)); do
		line=$((top + row))
		printf -v text '%08x %s' "$line" "${pool[line % count]}"
		screen+=$text
		((row < 59)) && screen+=$'\r\n'
	done
	printf '%s' "$screen"
	read -r -t 0.004 -u "$pause"
done
