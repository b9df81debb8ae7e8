#!/usr/bin/env bash
# Takes the README's pictures from the real program under a virtual display, after a few actions
# of each kind: docs/window.png at scale 1 and docs/window@2x.png at scale 2; and
# docs/first-number.png, the whole of a 1600 x 900 screen with a window manager after typing 5
# and Enter at start.
# Needs a build (tools/run.sh or tools/test.sh) and the Debian packages below.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing xvfb xdotool imagemagick evilwm fonts-liberation2

shoot() { # scale output
    local s=$1 out=$2 display=:77
    Xvfb "$display" -screen 0 4200x1700x24 >/dev/null 2>&1 &
    local xvfb=$!
    sleep 1.5
    DISPLAY=$display QT_SCALE_FACTOR=$s build/bench/OmniumTest >/dev/null 2>&1 &
    local app=$!
    sleep 2.5
    export DISPLAY=$display
    local window
    window=$(xdotool search --name "Omnium - test" | head -1)
    xdotool windowfocus "$window"
    # Without a window manager the focus is handed back by hand after every click.
    click() {
        xdotool mousemove $(((482 + $1) * s)) $(((10 + $2) * s)) click 1
        sleep 0.6
        xdotool windowfocus "$window" 2>/dev/null || true
    }
    enter() { xdotool key ctrl+a && xdotool type --delay 40 "$1"; }
    click 600 500                                      # the report area first
    click 440 138; enter 63; xdotool key Return; sleep 0.5 # working range 0..63
    for n in 12 3 40 41 42; do click 60 122; enter "$n"; click 185 106; done
    click 185 138                                      # "Delete the number": 42
    click 285 108                                      # "compare 2 sets"
    click 360 122                                      # "+, -, *"
    click 765 102                                      # the example constructor
    click 705 209                                      # the example byte form
    click 939 96; enter "[0..5,14, 33..40]"; xdotool key Return; sleep 0.8
    click 939 197; enter "(255, 1, 128)"; xdotool key Return; sleep 0.8
    click 600 500
    import -window root -crop $((1386 * s))x$((770 * s))+$((482 * s))+$((10 * s)) +repage "$out"
    kill "$app" "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
}

first_number() { # output
    local out=$1 display=:78
    Xvfb "$display" -screen 0 1600x900x24 >/dev/null 2>&1 &
    local xvfb=$!
    sleep 1.5
    export DISPLAY=$display
    evilwm -fn fixed >/dev/null 2>&1 &
    local manager=$!
    sleep 1
    build/bench/OmniumTest >/dev/null 2>&1 &
    local app=$!
    sleep 2.5 # the window manager activates the new window: the keys go to its first field
    xdotool type --delay 40 5
    xdotool key Return
    sleep 1
    import -window root "$out"
    kill "$app" "$manager" "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
}

mkdir -p docs
shoot 1 docs/window.png
shoot 2 docs/window@2x.png
first_number docs/first-number.png
