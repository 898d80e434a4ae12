#!/bin/sh
# A terminal's program that writes as fast as it can.
exec yes
