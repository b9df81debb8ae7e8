#!/usr/bin/env bash
# Takes the README's pictures from the real program under a virtual display, after a few actions
# of each kind: docs/window.png at scale 1 and docs/window@2x.png at scale 2; and
# docs/first-number.png, the whole of a 1600 x 900 screen with a window manager after typing 5
# and Enter at start; docs/screen-1366x768.png and docs/screen-1280x720.png, the whole of those
# small screens with the window fitted to them; docs/wayland.png, the window on a headless
# Wayland compositor.
# Needs a build (tools/run.sh or tools/test.sh) and the Debian packages below. Each picture is
# taken on a display of its own that xvfb-run finds free and takes down afterwards; the script
# waits on the window, never on the clock alone.
set -euo pipefail
cd "$(dirname "$0")/.."

title='^Omnium - test$'
program=build/bench/OmniumTest

# ---- Inside a virtual display: one picture --------------------------------------------------

started=()
scratch=
clean_up() {
    ((${#started[@]} == 0)) || kill "${started[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    [[ -z $scratch ]] || rm -rf "$scratch"
}

# The id of the program's window, once it is on the screen.
window_shown() {
    timeout 60 xdotool search --sync --onlyvisible --name "$title" | head -1 ||
        { echo "screenshots: the window was never shown" >&2; return 1; }
}

# Grabs what the picture shows: the screen, or the part of it that crop names.
grab() { # output
    if [[ -n ${WAYLAND_DISPLAY-} ]]; then
        # The compositor's own tool writes a picture of a new name into the folder it runs in.
        local shots=$scratch/shots
        rm -rf "$shots" && mkdir "$shots"
        (cd "$shots" && weston-screenshooter >/dev/null 2>&1)
        mv "$shots"/*.png "$1"
    elif [[ -n $crop ]]; then
        import -window root -crop "$crop" +repage "$1"
    else
        import -window root "$1"
    fi
}

# The number of pixels in which two pictures differ.
differing() { # picture picture
    compare -metric AE "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }'
}

# Waits until the picture has changed from before and then holds still: two grabs in a row
# that differ in no more pixels than a blinking text cursor covers.
settle() { # before
    local before=$1 previous=$scratch/previous.png now=$scratch/now.png changed=0
    local blink=$((40 * scale * scale))
    for _ in $(seq 150); do
        grab "$now"
        if ((changed)); then
            (($(differing "$previous" "$now") <= blink)) && return 0
        elif (($(differing "$before" "$now") > blink)); then
            changed=1
        fi
        cp "$now" "$previous"
        sleep 0.2
    done
    echo "screenshots: the window did not settle" >&2
    return 1
}

shoot() { # scale output
    scale=$1
    local out=$2
    crop=$((1386 * scale))x$((770 * scale))+$((482 * scale))+$((10 * scale))
    QT_SCALE_FACTOR=$scale "$program" >/dev/null 2>&1 &
    started+=($!)
    local window
    window=$(window_shown)
    xdotool windowfocus --sync "$window"
    # Without a window manager the focus is handed back by hand after every click. The program
    # takes the events in the order they are sent, so no click waits for the one before.
    click() {
        xdotool mousemove $(((482 + $1) * scale)) $(((10 + $2) * scale)) click 1
        xdotool windowfocus --sync "$window"
    }
    enter() { xdotool key ctrl+a && xdotool type --delay 40 "$1"; }
    click 600 500                                       # the report area first
    click 440 138; enter 63; xdotool key Return         # working range 0..63
    for n in 12 3 40 41 42; do click 60 122; enter "$n"; click 185 106; done
    click 185 138                                       # "Delete the number": 42
    click 285 108                                       # "compare 2 sets"
    click 360 122                                       # "+, -, *"
    click 765 102                                       # the example constructor
    click 705 209                                       # the example byte form
    click 939 96; enter "[0..5,14, 33..40]"; xdotool key Return
    click 939 197; enter "(255, 1, 128)"; xdotool key Return
    grab "$scratch/before.png"
    click 600 500 # leaves Edit5, whose action reports once more
    settle "$scratch/before.png"
    grab "$out"
}

# Starts the program beside a window manager, and waits until its window is active.
start_on_desktop() {
    evilwm -fn fixed >/dev/null 2>&1 &
    started+=($!)
    # Once it manages the screen, the window manager shows a window of its own.
    timeout 60 xdotool search --sync --pid "$!" >/dev/null ||
        { echo "screenshots: the window manager never started" >&2; return 1; }
    "$program" >/dev/null 2>&1 &
    started+=($!)
    local window
    window=$(window_shown)
    # The window manager activates the new window: the keys go to its first field.
    local _
    for _ in $(seq 300); do
        [[ $(xdotool getactivewindow 2>/dev/null) == "$window" ]] && break
        sleep 0.1
    done
    [[ $(xdotool getactivewindow 2>/dev/null) == "$window" ]] ||
        { echo "screenshots: the window was never activated" >&2; return 1; }
}

first_number() { # output
    scale=1
    local out=$1
    crop=
    start_on_desktop
    grab "$scratch/before.png"
    xdotool type --delay 40 5
    xdotool key Return
    settle "$scratch/before.png"
    grab "$out"
}

# The whole of a small screen with the window fitted to it, as it starts.
small_screen() { # output
    scale=1
    local out=$1
    crop=
    grab "$scratch/before.png"
    start_on_desktop
    settle "$scratch/before.png"
    grab "$out"
}

# The whole of a headless Wayland compositor's screen of 1600 x 900 with the window on it, as
# it starts; the compositor places the window and, having no keyboard, never activates it.
wayland() { # output
    scale=1
    local out=$1
    crop=
    export XDG_RUNTIME_DIR=$scratch/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    weston --backend=headless-backend.so --use-pixman --socket=omniumtest --width=1600 \
        --height=900 --debug >/dev/null 2>&1 &
    started+=($!)
    local _
    for _ in $(seq 300); do
        [[ -S $XDG_RUNTIME_DIR/omniumtest ]] && break
        sleep 0.1
    done
    [[ -S $XDG_RUNTIME_DIR/omniumtest ]] ||
        { echo "screenshots: the compositor never started" >&2; return 1; }
    export WAYLAND_DISPLAY=omniumtest
    grab "$scratch/before.png"
    QT_QPA_PLATFORM=wayland "$program" >/dev/null 2>&1 &
    started+=($!)
    settle "$scratch/before.png"
    grab "$out"
}

if [[ ${1-} == --inside ]]; then
    shift
    trap clean_up EXIT
    scratch=$(mktemp -d)
    "$@"
    exit
fi

# ---- One virtual display a picture ----------------------------------------------------------

source tools/packages.sh
install_missing xvfb xauth xdotool imagemagick evilwm fonts-liberation2 "${wayland_packages[@]}"
[[ -x $program ]] || { echo "screenshots: no $program; build first (tools/run.sh)" >&2; exit 1; }

mkdir -p docs
xvfb-run -a -s "-screen 0 4200x1700x24" bash "$0" --inside shoot 1 docs/window.png
xvfb-run -a -s "-screen 0 4200x1700x24" bash "$0" --inside shoot 2 docs/window@2x.png
xvfb-run -a -s "-screen 0 1600x900x24" bash "$0" --inside first_number docs/first-number.png
for screen in 1366x768 1280x720; do
    xvfb-run -a -s "-screen 0 ${screen}x24" bash "$0" --inside small_screen docs/screen-$screen.png
done
bash "$0" --inside wayland docs/wayland.png
