#!/usr/bin/env bash
# Reads the real program through AT-SPI: a D-Bus session of its own (where the accessibility bus
# starts on demand), on the X display that xvfb-run opened, with a window manager beside it.
# The system's Python, which has the AT-SPI bindings.
set -u
here=$(dirname "$0")
exec dbus-run-session -- bash "$here/on_desktop.sh" /usr/bin/python3 "$here/atspi_check.py" "$1"
