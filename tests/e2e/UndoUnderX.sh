#!/usr/bin/env bash
# End to end: undo and redo from the keyboard in the real program on a real X server (Xvfb) with a
# window manager (openbox). The pointer draws a note (steps 4 to 7 of note 60) and lengthens it
# (to step 10); then Ctrl+Z, Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y, typed as a user types them, must
# show in turn the note of 4 steps, no note, the note of 4 steps and the note of 7 steps, counted
# in screenshots in the new notes' shade, velocity 72's RGB(130, 130, 255). Skips (exit 77) where
# Xvfb, openbox, xdotool or ImageMagick are missing, and fails on CI (lib/machine.sh).
#
#     UndoUnderX.sh PROGRAM SCREENSHOT_DIR
set -u
program=$1
shots=$2
here=$(dirname "$0")
. "$here/lib/machine.sh"
. "$here/lib/x-session.sh"
machine_require Xvfb openbox xdotool xwininfo import convert

x_start
x_run "$program"
x_answer_welcome
main=$(x_main_window) || exit 1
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
# The pointer away from the grid, so it does not hide the note in the screenshots.
xdotool mousemove --sync $((left + 10)) $((top + 10))
sleep 0.5

mkdir -p "$shots"
# The pixels of the new notes' shade in the note window, from a screenshot named $1.
shade_pixels() {
    import -window "$main" "$shots/undo-$1.png"
    convert "$shots/undo-$1.png" -crop 455x192+33+98 +repage "$work/notes.png"
    convert "$work/notes.png" -fill black +opaque "#8282FF" -fill white -opaque "#8282FF" \
        -format "%[fx:round(mean*w*h)]" info:
}
# A note's inside: its steps of 8 pixels less the outline, by 8 lines less the outline.
inside() { echo $(( ($1 * 8 - 2) * (8 - 2) )); }
expect() { # after the keys $1, a note of $2 steps (0: none)
    xdotool key --clearmodifiers "$1"
    sleep 0.5
    local want=0
    [ "$2" -gt 0 ] && want=$(inside "$2")
    local got
    got=$(shade_pixels "$3")
    echo "$1: $got pixels of the new notes' shade, a note of $2 steps has $want"
    if [ "$got" != "$want" ]; then
        echo "FAIL: after $1 the note window does not show a note of $2 steps"
        exit 1
    fi
}
[ "$(shade_pixels drawn)" = "$(inside 7)" ] || { echo "FAIL: the drawn note is not 7 steps"; exit 1; }
expect ctrl+z 4 lengthening-undone
expect ctrl+z 0 drawing-undone
expect ctrl+shift+z 4 drawing-redone
expect ctrl+y 7 lengthening-redone

x_close_main "$main"
echo "PASS: Ctrl+Z, Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y take back and make again the drawn note's edits"
