#!/usr/bin/env bash
# End to end: recording from an instrument in the real program under a real X server, from the
# keyboard as a user does. A private JACK server (dummy driver) carries an instrument's notes
# (jack_midiseq playing note 57 on every beat) into the program's input, and the program's output
# to a recorder (jack_midi_dump). Ctrl+R arms (the mark is a ring), Space counts in and records
# (the mark a disc, the metronome on channel 10), Ctrl+R again ends the take. With the instrument
# gone, playing the loop again must bring the take's notes to the recorder; Ctrl+Z takes the take
# back as one step, and the loop plays silent again. Skips (exit 77) where Xvfb, openbox,
# xdotool, ImageMagick, jackd or the JACK tools are missing, and fails on CI (lib/machine.sh).
#
#     RecordUnderX.sh PROGRAM SCREENSHOT_DIR
set -u
program=$1
shots=$2
here=$(dirname "$0")
. "$here/lib/machine.sh"
. "$here/lib/x-session.sh"
. "$here/lib/jack-slot.sh"
machine_require Xvfb openbox xdotool import convert python3
machine_require jackd jack_lsp jack_midi_dump jack_midiseq
fail() { echo "FAIL: $*"; cat "$work/out.log" 2>/dev/null; exit 1; }
stop_jack_clients() {
    [ -n "${dump:-}" ] && kill "$dump" 2>/dev/null
    [ -n "${instrument:-}" ] && kill "$instrument" 2>/dev/null
    jack_stop
}
x_extra_cleanup=stop_jack_clients

# The record mark's centre and a pixel of its ring, and the stop button's centre, whose red the
# mark is drawn in (client pixels).
mark_centre="373,77"
mark_ring="365,77"
stop_centre="208,76"
# At 240 BPM a beat is 12,000 frames at 48 kHz and a bar (the loop, and the count-in) 1 s.
beat_frames=12000
instrument_note=57 # 0x39

x_start
jack_start 256
jack_midi_dump >"$work/dump.log" 2>&1 & dump=$!
jack_midiseq instrument $beat_frames 0 $instrument_note 3000 >/dev/null 2>&1 & instrument=$!
for _ in $(seq 100); do
    ports=$(jack_lsp 2>/dev/null)
    grep -q midi-monitor <<<"$ports" && grep -q instrument <<<"$ports" && break
    sleep 0.1
done

# An empty one-bar loop at 240 BPM.
python3 - "$work/song.Vortiplex" <<'PY'
import struct, sys
cells = bytearray(128 * 32 * 2)
with open(sys.argv[1], "wb") as f:
    f.write(b"Brannisar 1.0-\0" + struct.pack("<4i", 240, 1, 0, 1) + struct.pack("<i", 1) + cells)
PY

mkdir -p "$work/config/Tolvenmarck"
printf '[MIDI]\nOutputDeviceName=midi-monitor:input\nInputDeviceName=instrument:out\n' \
    >"$work/config/Tolvenmarck/Vortiplex.conf"
x_run "$program" "$work/song.Vortiplex"
x_answer_welcome
main=$(x_main_window) || exit 1
sleep 1
mkdir -p "$shots"

key() { xdotool windowactivate --sync "$main" key --clearmodifiers "$@"; }
shot() { import -window "$main" "$shots/$1.png"; }
pixel() { convert "$shots/$1.png" -format "%[pixel:p{$2}]" info:; }
red=
is_red() { [ "$(pixel "$1" "$2")" = "$red" ]; }
# Note-ons the recorder heard from line $1 on: "status key" a line.
note_ons_since() { tail -n +"$1" "$work/dump.log" | awk '$2 ~ /^9/ && $4 != "00" { print $2, $3 }'; }

key ctrl+r
sleep 0.5
shot record-armed
red=$(pixel record-armed "$stop_centre")
is_red record-armed "$mark_ring" || fail "no ring after Ctrl+R"
is_red record-armed "$mark_centre" && fail "armed shows as recording"

from=$(($(wc -l <"$work/dump.log") + 1))
key space
# The count-in bar, then two passes of the loop recorded.
sleep 2.5
shot recording
is_red recording "$mark_centre" || fail "no disc while recording"
sleep 0.5
key ctrl+r
sleep 0.5
key Escape
sleep 0.5
shot record-ended
is_red record-ended "$mark_ring" && fail "the mark stayed after the take ended"
heard=$(note_ons_since "$from")
grep -q "^99 25$" <<<"$heard" || fail "no metronome click (channel 10, note 37): $heard"
grep -q "^99 4c$" <<<"$heard" || fail "no metronome accent (channel 10, note 76): $heard"

# The instrument goes; what the loop plays now is the take.
kill "$instrument"
instrument=
sleep 0.5
from=$(($(wc -l <"$work/dump.log") + 1))
key space
sleep 1.5
key Escape
sleep 0.5
note_ons_since "$from" | grep -q "^90 39$" ||
    fail "the take's note 57 did not play back: $(note_ons_since "$from")"

key ctrl+z
sleep 0.5
from=$(($(wc -l <"$work/dump.log") + 1))
key space
sleep 1.5
key Escape
sleep 0.5
note_ons_since "$from" | grep -q "^90 39$" && fail "Ctrl+Z did not take the take back"

x_close_main_discarding "$main"
echo "recorded, played back and taken back"
