#!/usr/bin/env bash
# Runs a command on the X display that xvfb-run opened, with a small window manager beside it,
# so that a new window is activated and its focus moves as on a desktop: evilwm, where the focus
# follows the pointer, or with --click-to-focus openbox, where it goes where one clicks.
set -u
manager=(evilwm -fn fixed)
if [[ ${1-} == --click-to-focus ]]; then
    manager=(openbox)
    shift
fi
"${manager[@]}" >/dev/null 2>&1 &
manager=$!
sleep 1 # until the manager has taken the screen
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit "$status"
