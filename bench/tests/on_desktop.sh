#!/usr/bin/env bash
# Runs a command on the X display that xvfb-run opened, with a small window manager beside it,
# so that a new window is activated and its focus moves as on a desktop.
set -u
evilwm -fn fixed >/dev/null 2>&1 &
manager=$!
sleep 1 # until the manager has taken the screen
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit "$status"
