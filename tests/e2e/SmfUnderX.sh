#!/usr/bin/env bash
# End to end: Standard MIDI Files through the real program under a real X server. Started with
# an SMF of 130 tracks, the program opens it and says in one box that the last 2 were left out.
# Then the Save button's file dialog, the toolkit's own, offers the type "Standard MIDI File
# (*.mid)"; chosen, a name typed without an extension is saved as an SMF ending in .mid.
# Screenshots of both. Skips (exit 77) where Xvfb, openbox, xdotool or ImageMagick are missing,
# and fails on CI (lib/machine.sh).
#
#     SmfUnderX.sh PROGRAM SCREENSHOT_DIR
set -u
program=$1
shots=$2
here=$(dirname "$0")
. "$here/lib/machine.sh"
. "$here/lib/x-session.sh"
machine_require Xvfb openbox xdotool import python3
fail() { echo "FAIL: $*"; cat "$work/out.log" 2>/dev/null; exit 1; }

# The panel's Save button and the dialog's file name and type fields, in window coordinates.
save_button="105 37"
name_field="310 358"
type_field="310 388"

x_start
mkdir -p "$shots" "$work/songs"
python3 - "$work/songs/many.mid" <<'PY'
import struct, sys
tracks = b''
for i in range(130):
    key = i % 128
    events = bytes([0, 0x90, key, 70, 12, 0x80, key, 0, 0, 0xFF, 0x2F, 0])
    tracks += b'MTrk' + struct.pack('>I', len(events)) + events
open(sys.argv[1], 'wb').write(b'MThd' + struct.pack('>IHHH', 6, 1, 130, 96) + tracks)
PY
cd "$work/songs" || fail "no folder"
x_run "$program" "$work/songs/many.mid"
x_answer_welcome
main=$(x_main_window) || exit 1
box=$(x_find_window "^Vortiplex$") || fail "no box about the tracks left out"
sleep 0.5
import -window root "$shots/smf-left-out.png"
xdotool windowactivate --sync "$box" key --clearmodifiers Return

xdotool mousemove --window "$main" $save_button click 1
dialog=$(x_find_window "^Save song$") || fail "no Save dialog"
sleep 0.5
xdotool mousemove --window "$dialog" $type_field click 1
sleep 0.5
xdotool key --clearmodifiers Down Return
sleep 0.3
xdotool mousemove --window "$dialog" $name_field click 1
# The name it starts with (the song opened) replaced, as a user does.
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 30 beat
sleep 0.3
import -window root "$shots/smf-save-dialog.png"
xdotool key --clearmodifiers Return
for _ in $(seq 50); do [ -s "$work/songs/beat.mid" ] && break; sleep 0.1; done
[ "$(head -c 4 "$work/songs/beat.mid" 2>/dev/null)" = "MThd" ] ||
    fail "no SMF saved as beat.mid: $(ls "$work/songs")"
x_close_main "$main"
echo "PASS: an SMF of 130 tracks opened with the 2 left out told; saved as beat.mid through the dialog's type"
