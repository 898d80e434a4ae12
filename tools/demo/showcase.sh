#!/bin/bash
# What scripts/demo shows by default: a coloured directory listing, the 256-colour palette and
# true colour, text styles and underlines, box drawing and block characters, an emoji and
# wide CJK characters. Needs bash (printf with \u) and a UTF-8 locale.

esc=$'\033'
bold="${esc}[1m"
reset="${esc}[0m"

heading() {
	printf '%s%s%s\n' "$bold" "$1" "$reset"
}

# A small tree with the kinds of files ls colours.
sample=$(mktemp -d)
mkdir -p "$sample/src" "$sample/docs"
touch "$sample/README.md" "$sample/notes.txt" "$sample/photo.png" "$sample/backup.tar.gz"
printf '#!/bin/sh\n' > "$sample/build.sh"
chmod +x "$sample/build.sh"
ln -s README.md "$sample/link"
ln -s missing "$sample/broken"

heading "ls --color"
eval "$(dircolors -b 2>/dev/null)"
(cd "$sample" && ls --color=always -F)
rm -rf "$sample"

heading "256 colours"
for row in 0 1 2 3 4 5 6 7; do
	for column in $(seq 0 31); do
		printf '%s[48;5;%dm  ' "$esc" $((row * 32 + column))
	done
	printf '%s\n' "$reset"
done

heading "true colour"
for i in $(seq 0 63); do
	printf '%s[48;2;%d;%d;%dm ' "$esc" $((255 - i * 4)) $((i * 4)) $((128 + i * 2))
done
printf '%s\n' "$reset"

heading "styles"
printf '%s[1mbold%s %s[3mitalic%s %s[1;3mbold italic%s %s[2mfaint%s %s[7minverse%s %s[9mstrike%s %s[53moverline%s\n' \
	"$esc" "$reset" "$esc" "$reset" "$esc" "$reset" "$esc" "$reset" "$esc" "$reset" "$esc" "$reset" "$esc" "$reset"
printf '%s[4msingle%s %s[4:2mdouble%s %s[4:3;58;5;196mcurly red%s %s[4:4mdotted%s %s[4:5;58;2;80;160;255mdashed blue%s\n' \
	"$esc" "$reset" "$esc" "$reset" "$esc" "$reset" "$esc" "$reset" "$esc" "$reset"
printf '%s[31mred %s[32mgreen %s[33myellow %s[34mblue %s[35mmagenta %s[36mcyan%s  ' \
	"$esc" "$esc" "$esc" "$esc" "$esc" "$esc" "$reset"
printf '%s[38;2;255;128;0mtrue-colour orange%s  ->  =>  !=  <=  ===\n' "$esc" "$reset"

heading "lines and blocks"
printf '┌──────┬──────┐ ╔══════╦══════╗ ╭──────╮ ┏━━━━━━┓  ▁▂▃▄▅▆▇█ ▏▎▍▌▋▊▉ ░▒▓█\n'
printf '│ cell │ cell │ ║ cell ║ cell ║ │ arcs │ ┃ bold ┃  ▖▗▘▙▚▛▜▝▞▟ 🬀🬁🬂🬃🬄🬅🬆🬇🬈🬉🬊🬋\n'
printf '├──────┼──────┤ ╠══════╬══════╣ ╰──────╯ ┗━━━━━━┛  ⠁⠃⠇⡇⣇⣧⣷⣿ ◢◣◤◥\n'
printf '└──────┴──────┘ ╚══════╩══════╝ ╱╲╳╱╲╳            %s[44;30m\ue0b0%s[0;34m\ue0b0%s \ue0b1 \ue0b4 \ue0b6%s\n' \
	"$esc" "$esc" "$reset" "$reset"

heading "emoji and wide characters"
printf 'emoji 😀 🚀 ✨   CJK 中文 漢字 日本語   accents é ñ ü\n'
