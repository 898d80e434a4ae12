#!/bin/bash
# drain.sh FILE RESULT
#
# Runs inside the terminal being measured, as its only program. Cats FILE into the terminal,
# then asks for the cursor position (CSI 6 n): a terminal answers only once it has parsed
# everything before the question, so the answer marks the moment the whole file was drained,
# whatever the terminal buffers. Writes to RESULT, as key=value lines: the grid (stty size),
# the wall-clock times of cat's start, cat's end and the answer, and the CPU clock ticks that
# the terminal's process (this script's parent) and the X server (PEERS_XPID, when set) spent
# in between, user and system together, all their threads included.

file=$1
result=$2

# utime + stime of a process, in clock ticks; 0 when it cannot be read.
ticks() {
	local line
	[ -n "$1" ] && read -r line < "/proc/$1/stat" 2>/dev/null || { echo 0; return; }
	# "pid (comm) state ...": after the command, utime and stime are the 12th and 13th fields.
	set -- ${line##*) }
	echo $(( ${12} + ${13} ))
}

# The answer comes back as input: no line editing and no echo, but output is left as it is.
stty -icanon -echo min 1 time 0
grid=$(stty size)
parent=$(cat /proc/$PPID/comm)
terminal_before=$(ticks $PPID)
x_before=$(ticks "$PEERS_XPID")
start=$EPOCHREALTIME
cat "$file"
cat_end=$EPOCHREALTIME
printf '\033[6n'
IFS= read -r -s -d R -t "${PEERS_DRAIN_TIMEOUT:-600}" answer
replied=$?
end=$EPOCHREALTIME
terminal_after=$(ticks $PPID)
x_after=$(ticks "$PEERS_XPID")

printf '%s\n' "grid=$grid" "terminal=$parent" "start=$start" "cat_end=$cat_end" "end=$end" \
	"replied=$replied" "answer=${answer#*[}" "terminal_ticks=$((terminal_after - terminal_before))" \
	"x_ticks=$((x_after - x_before))" "clock_ticks=$(getconf CLK_TCK)" > "$result.part"
mv "$result.part" "$result"
exit $replied
