#!/bin/bash
# probe.sh RESULT
#
# Asks the terminal it runs in for its cell size in pixels (CSI 16 t) and writes the answer,
# "6;HEIGHT;WIDTH", to RESULT.

stty raw -echo
printf '\033[16t'
IFS= read -r -s -d t -t 20 answer
stty sane
printf '%s\n' "${answer#*[}" > "$1.part"
mv "$1.part" "$1"
