#!/bin/bash
# Every character the terminal draws as a shape rather than from a font: box drawing
# U+2500-U+257F, blocks U+2580-U+259F, sextants U+1FB00-U+1FB3B, triangles U+25E2-U+25E5,
# braille U+2800-U+28FF and powerline U+E0B0-U+E0BF, 32 to a row with no space between, so that
# lines meeting at a cell's edge can be seen joining. Then a few drawings made of them.

esc=$'\033'
dim="${esc}[2m"
reset="${esc}[0m"

# Prints the code points from first to last, 32 to a row, each row labelled.
range() {
	local first=$1 last=$2 cp esc_seq
	for ((row = first; row <= last; row += 32)); do
		printf '%sU+%04X%s ' "$dim" "$row" "$reset"
		for ((cp = row; cp < row + 32 && cp <= last; cp++)); do
			printf -v esc_seq '\\U%08x' "$cp"
			printf "$esc_seq"
		done
		printf '\n'
	done
}

printf 'box drawing\n'
range 0x2500 0x257F
printf 'blocks\n'
range 0x2580 0x259F
printf 'sextants\n'
range 0x1FB00 0x1FB3B
printf 'triangles\n'
range 0x25E2 0x25E5
printf 'braille\n'
range 0x2800 0x28FF
printf 'powerline\n'
range 0xE0B0 0xE0BF
printf '\n'
printf '┌─┬─┐╔═╦═╗╭─┬─╮┏━┳━┓ ▐█▌ ╱╲ %s[34m\ue0b6%s[44;37m corvane %s[0;34m\ue0b4%s\n' "$esc" "$esc" "$esc" "$reset"
printf '├─┼─┤╠═╬═╣├─┼─┤┣━╋━┫ ▝▀▘ ╲╱ ⣿⣿⠿⠛⠉ ▁▂▃▄▅▆▇█ ░░▒▒▓▓██\n'
printf '└─┴─┘╚═╩═╝╰─┴─╯┗━┻━┛ ╍╍╍ ╏ ┄┄┄┈┈┈ ┆┊ %s[30;42m\ue0b0%s[32;44m\ue0b0%s[34;49m\ue0b0%s\n' "$esc" "$esc" "$esc" "$reset"
