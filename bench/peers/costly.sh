#!/bin/bash
# costly.sh FILE
#
# Writes FILE raw, over and over: text that turns costly for a terminal in places (the runner's
# costly file: 199-column lines, each mebibyte followed by 64 KiB of full resets, repeats of a
# character 65535 times or screen alignments).
stty raw -echo
while :; do
	cat "$1"
done
