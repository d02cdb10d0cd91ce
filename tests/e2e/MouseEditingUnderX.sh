#!/usr/bin/env bash
# End to end: editing notes with the mouse in the real program on a real X server (Xvfb) with a
# window manager (openbox). The pointer draws a note in the note window (press, drag four steps,
# release), then lengthens it by dragging its last step; a screenshot must show one note seven
# steps long in the new notes' shade, velocity 72's RGB(130, 130, 255). Skips (exit 77) where
# Xvfb, openbox, xdotool or ImageMagick are missing.
#
#     MouseEditingUnderX.sh PROGRAM SCREENSHOT_DIR
set -u
program=$1
shots=$2
for tool in Xvfb openbox xdotool xwininfo import convert; do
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
xdotool windowactivate --sync "$main"
sleep 0.5

# The note window lies at (33, 98) of the client area; a step is 8 pixels wide and a row 12
# high, with note 64 in the top row. The pointer goes to the middle of a cell of note 60.
left=$(xwininfo -id "$main" | awk '/Absolute upper-left X:/ {print $4}')
top=$(xwininfo -id "$main" | awk '/Absolute upper-left Y:/ {print $4}')
row_y=$((top + 98 + (64 - 60) * 12 + 6))
step_x() { echo $((left + 33 + $1 * 8 + 4)); }
drag() { # from step $1 to step $2, in note 60's row
    xdotool mousemove --sync "$(step_x "$1")" "$row_y"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.2
    # --sync would wait for ever on a move to where the pointer already is.
    for s in $(seq $(($1 + 1)) "$2"); do
        xdotool mousemove --sync "$(step_x "$s")" "$row_y"
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.3
}
# A new note from step 4, released over step 8: steps 4 to 7. Then its last step, 7, dragged
# to step 11: steps 4 to 10.
drag 4 8
drag 7 11
# The pointer away from the grid, so it does not hide the note in the screenshot.
xdotool mousemove --sync $((left + 10)) $((top + 10))
sleep 0.5

mkdir -p "$shots"
import -window "$main" "$shots/mouse-editing.png"
convert "$shots/mouse-editing.png" -crop 455x192+33+98 +repage "$work/notes.png"
# The note's inside: 7 steps of 8 pixels less the outline, by 8 lines less the outline.
inside=$(( (7 * 8 - 2) * (8 - 2) ))
count=$(convert "$work/notes.png" -fill black +opaque "#8282FF" -fill white -opaque "#8282FF" \
    -format "%[fx:round(mean*w*h)]" info:)
if [ "$count" != "$inside" ]; then
    echo "FAIL: $count pixels of the new notes' shade in the note window, not the $inside of one note of 7 steps"
    exit 1
fi
# Where it must be: from x = 4 x 8 to 11 x 8 - 1 in note 60's row band.
first=$(convert "$work/notes.png" -format "%[pixel:p{33,51}]" info:)
last=$(convert "$work/notes.png" -format "%[pixel:p{86,56}]" info:)
after=$(convert "$work/notes.png" -format "%[pixel:p{92,56}]" info:)
echo "inside at the first step: $first, at the last: $last, one step on: $after"
case "$first$last" in
    *white*|*255,255,255*) echo "FAIL: the note does not cover steps 4 to 10"; exit 1 ;;
esac

xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && { echo "FAIL: the program did not end when its window was closed"; exit 1; }
wait "$app"; status=$?
app=
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat "$work/out.log"; exit 1; }
echo "PASS: a note drawn and lengthened with the mouse shows as one note of 7 steps"
