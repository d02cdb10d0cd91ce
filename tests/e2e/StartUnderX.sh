#!/usr/bin/env bash
# End to end: the real program under a real X server (Xvfb) with a window manager (openbox).
# The welcome dialog is answered, the main window must be 512 x 350 inside and titled
# "Vortiplex 1.0", a screenshot is kept, and closing the window must end the program cleanly
# with its settings written. Skips (exit 77) where Xvfb, openbox or xdotool are missing.
#
#     StartUnderX.sh PROGRAM SCREENSHOT_DIR
set -u
program=$1
shots=$2
for tool in Xvfb openbox xdotool xwininfo import; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 & xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
openbox >/dev/null 2>&1 & wm=$!
sleep 0.5

# On the X server (the test suite runs everything else offscreen), with settings of its own so
# no user's settings are touched.
QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work "$program" >"$work/out.log" 2>&1 & app=$!

find_window() {
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

welcome=$(find_window "For your information") || {
    echo "FAIL: no welcome dialog"
    cat "$work/out.log"
    exit 1
}
mkdir -p "$shots"
import -window root "$shots/welcome.png"
xdotool windowactivate --sync "$welcome" key --clearmodifiers Return

# On a machine with no audio output the built-in synthesizer, output device 0, cannot open: the
# device failure box comes before the main window, and the program goes on with None.
for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^Vortiplex 1\.0$" >/dev/null 2>&1 && break
    box=$(xdotool search --onlyvisible --name "^Vortiplex$" 2>/dev/null | head -n 1)
    if [ -n "$box" ]; then
        import -window root "$shots/device-failure.png"
        xdotool windowactivate --sync "$box" key --clearmodifiers Return
    fi
    sleep 0.1
done
main=$(find_window "Vortiplex 1.0") || { echo "FAIL: no main window"; cat "$work/out.log"; exit 1; }
sleep 0.5
size=$(xwininfo -id "$main" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
import -window root "$shots/main.png"
if [ "$size" != "512x350" ]; then
    echo "FAIL: client area is $size, not 512x350"
    exit 1
fi

# The close box, as the window manager delivers it.
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then
    echo "FAIL: the program did not end when its window was closed"
    exit 1
fi
wait "$app"; status=$?
app=
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat "$work/out.log"; exit 1; }
conf="$work/config/Tolvenmarck/Vortiplex.conf"
grep -q "Tempo=120" "$conf" 2>/dev/null || { echo "FAIL: settings not written to $conf"; exit 1; }
echo "PASS: welcome dialog, 512x350 main window, clean close with settings written"
