#!/usr/bin/env bash
# End to end: the note editor on a real X server (Xvfb) with a window manager (openbox). A test
# program runs the real application with loop 0 filled and playing at 30 beats per minute; two
# screenshots a second (four steps) apart must show the notes drawn and the play cursor moved:
# the note window's pixels differ in exactly two 2-pixel columns, the old line and the new one.
# Skips (exit 77) where Xvfb, openbox, xdotool or ImageMagick are missing, and fails on CI
# (lib/machine.sh).
#
#     FilledLoopUnderX.sh PROGRAM SCREENSHOT_DIR
set -u
program=$1
shots=$2
here=$(dirname "$0")
. "$here/lib/machine.sh"
. "$here/lib/x-session.sh"
machine_require Xvfb openbox xdotool import compare convert

x_start
x_run "$program"
x_answer_welcome
main=$(x_main_window) || exit 1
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

x_close_main_discarding "$main"
echo "PASS: notes drawn, cursor moved between screenshots, clean close"
