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

. "$here/lib/note-grid.sh"

# A new note from step 4, released over step 8: steps 4 to 7. Then its last step, 7, dragged
# to step 11: steps 4 to 10.
drag 4 8
drag 7 11
pointer_away

mkdir -p "$shots"
expect() { # after the keys $1, a note of $2 steps (0: none)
    xdotool key --clearmodifiers "$1"
    sleep 0.5
    local want=0
    [ "$2" -gt 0 ] && want=$(note_inside "$2")
    local got
    got=$(shade_pixels "$shots/undo-$3.png")
    echo "$1: $got pixels of the new notes' shade, a note of $2 steps has $want"
    if [ "$got" != "$want" ]; then
        echo "FAIL: after $1 the note window does not show a note of $2 steps"
        exit 1
    fi
}
[ "$(shade_pixels "$shots/undo-drawn.png")" = "$(note_inside 7)" ] || { echo "FAIL: the drawn note is not 7 steps"; exit 1; }
expect ctrl+z 4 lengthening-undone
expect ctrl+z 0 drawing-undone
expect ctrl+shift+z 4 drawing-redone
expect ctrl+y 7 lengthening-redone

x_close_main "$main"
echo "PASS: Ctrl+Z, Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y take back and make again the drawn note's edits"
