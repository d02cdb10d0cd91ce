#!/usr/bin/env bash
# End to end: the real program under a real X server (Xvfb) with a window manager (openbox).
# The welcome dialog is answered, the main window must be 512 x 350 inside and titled
# "Vortiplex 1.0", a screenshot is kept, and closing the window must end the program cleanly
# with its settings written. Skips (exit 77) where Xvfb, openbox or xdotool are missing, and fails
# on CI (lib/machine.sh).
#
#     StartUnderX.sh PROGRAM SCREENSHOT_DIR
set -u
program=$1
shots=$2
here=$(dirname "$0")
. "$here/lib/machine.sh"
. "$here/lib/x-session.sh"
machine_require Xvfb openbox xdotool xwininfo import

x_start
x_run "$program"
mkdir -p "$shots"
welcome=$(x_welcome_window "$shots") ||
    { echo "FAIL: no welcome dialog"; cat "$work/out.log"; exit 1; }
import -window root "$shots/welcome.png"
xdotool windowactivate --sync "$welcome" key --clearmodifiers Return
main=$(x_main_window) || exit 1
sleep 0.5
size=$(xwininfo -id "$main" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
import -window root "$shots/main.png"
[ "$size" = "512x350" ] || { echo "FAIL: client area is $size, not 512x350"; exit 1; }

x_close_main "$main"
conf="$work/config/Tolvenmarck/Vortiplex.conf"
grep -q "Tempo=120" "$conf" 2>/dev/null || { echo "FAIL: settings not written to $conf"; exit 1; }
echo "PASS: welcome dialog, 512x350 main window, clean close with settings written"
