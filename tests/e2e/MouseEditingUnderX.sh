#!/usr/bin/env bash
# End to end: editing notes with the mouse in the real program on a real X server (Xvfb) with a
# window manager (openbox). The pointer draws a note in the note window (press, drag four steps,
# release), then lengthens it by dragging its last step; a screenshot must show one note seven
# steps long in the new notes' shade, velocity 72's RGB(130, 130, 255). Skips (exit 77) where
# Xvfb, openbox, xdotool or ImageMagick are missing, and fails on CI (lib/machine.sh).
#
#     MouseEditingUnderX.sh PROGRAM SCREENSHOT_DIR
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
inside=$(note_inside 7)
count=$(shade_pixels "$shots/mouse-editing.png")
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

x_close_main "$main"
echo "PASS: a note drawn and lengthened with the mouse shows as one note of 7 steps"
