#!/bin/sh
# A terminal's program that writes coloured lines as fast as it can.
exec yes "$(printf '\033[32my\033[0m')"
