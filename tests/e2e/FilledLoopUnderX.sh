#!/usr/bin/env bash
# End to end: the note editor on a real X server (Xvfb) with a window manager (openbox). A test
# program runs the real application with loop 0 filled and playing at 30 beats per minute; two
# screenshots a second (four steps) apart must show the notes drawn and the play cursor moved:
# the note window's pixels differ in exactly two 2-pixel columns, the old line and the new one.
# Skips (exit 77) where Xvfb, openbox, xdotool or ImageMagick are missing.
#
#     FilledLoopUnderX.sh PROGRAM SCREENSHOT_DIR
set -u
program=$1
shots=$2
for tool in Xvfb openbox xdotool import compare convert; do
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

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 & xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
openbox >/dev/null 2>&1 & wm=$!
sleep 0.5

QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work "$program" >"$work/out.log" 2>&1 & app=$!

find_window() {
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

welcome=$(find_window "For your information") || { echo "FAIL: no welcome dialog"; cat "$work/out.log"; exit 1; }
xdotool windowactivate --sync "$welcome" key --clearmodifiers Return
main=$(find_window "Vortiplex 1.0") || { echo "FAIL: no main window"; cat "$work/out.log"; exit 1; }
sleep 1

mkdir -p "$shots"
import -window "$main" "$shots/playing-1.png"
sleep 1
import -window "$main" "$shots/playing-2.png"

# The note window: 455 x 192 at (33, 98) of the client area with 16-pixel scroll bars; only its
# left 256 pixels (the one-bar loop) are compared, where the cursor always shows.
notes=256x192+33+98
convert "$shots/playing-1.png" -crop $notes +repage "$work/notes-1.png"
convert "$shots/playing-2.png" -crop $notes +repage "$work/notes-2.png"
# Notes in the loudest shade, RGB(30, 30, 255), and the brush of velocity 60, RGB(155, 155, 255).
for colour in 1E1EFF 9B9BFF; do
    convert "$work/notes-1.png" -format %c histogram:info:- | grep -qi "#$colour" ||
        { echo "FAIL: no note of colour #$colour in the note window"; exit 1; }
done
changed=$(compare -metric AE "$work/notes-1.png" "$work/notes-2.png" null: 2>&1)
lines=$((2 * 2 * 192))
if [ "$changed" != "$lines" ]; then
    echo "FAIL: $changed pixels changed between the screenshots, not the $lines of two cursor lines"
    exit 1
fi

xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && { echo "FAIL: the program did not end when its window was closed"; exit 1; }
wait "$app"; status=$?
app=
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat "$work/out.log"; exit 1; }
echo "PASS: notes drawn, cursor moved between screenshots, clean close"
