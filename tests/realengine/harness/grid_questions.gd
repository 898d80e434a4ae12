@tool
extends RefCounted
## Shell scripts that a Terminal runs and that ask it for its grid (CSI 18 t) at each stage of a
## test, writing each answer to a file of its own: ASK followed by the test's body, written with
## the harness's write_script.

## The start of such a script: raw mode without echo (the terminal's replies come back as
## input), then `ask N`, which asks for the grid and writes the answer to "$0.N", and
## `resized`, which waits until the size differs from the one the last question was asked at.
const ASK := """#!/bin/bash
stty raw -echo
ask() {
	printf '\\033[18t'
	IFS= read -r -s -d t -t 5 grid
	asked_at=$(stty size)
	printf '%s' "${grid#*[}" > "$0.tmp"
	mv "$0.tmp" "$0.$1"
}
resized() {
	for i in $(seq 400); do
		[ "$(stty size)" != "$asked_at" ] && return 0
		sleep 0.05
	done
}
"""


## The numbers of the script's answer of the stage ("8;rows;columns"), once it has written
## it; empty after 20 s.
static func grid(script: String, stage: int) -> Array:
	var path := "%s.%d" % [script, stage]
	var tree := Engine.get_main_loop() as SceneTree
	var deadline := Time.get_ticks_msec() + 20000
	while not FileAccess.file_exists(path) and Time.get_ticks_msec() < deadline:
		await tree.process_frame
	if not FileAccess.file_exists(path):
		return []
	return Array(FileAccess.get_file_as_string(path).split(";")).map(func(part): return part.to_int())
