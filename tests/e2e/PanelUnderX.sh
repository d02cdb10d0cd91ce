#!/usr/bin/env bash
# End to end: the control panel of the real program under a real X server, used with the mouse as
# a user does. A song given on the command line holds a loop of notes; a private JACK server
# (dummy driver) carries its MIDI to a recorder (jack_midi_dump). A click on play must bring the
# loop's notes to the recorder, a click on stop must switch every sounding note off, and holding
# tempo up must move the number on screen (two screenshots while held). Skips (exit 77) where
# Xvfb, openbox, xdotool, ImageMagick, jackd or the JACK tools are missing, and fails on CI
# (lib/machine.sh).
#
#     PanelUnderX.sh PROGRAM SCREENSHOT_DIR
set -u
program=$1
shots=$2
here=$(dirname "$0")
. "$here/lib/machine.sh"
. "$here/lib/x-session.sh"
. "$here/lib/jack-slot.sh"
machine_require Xvfb openbox xdotool import compare convert python3
machine_require jackd jack_lsp jack_midi_dump jack_wait
fail() { echo "FAIL: $*"; cat "$work/out.log" 2>/dev/null; exit 1; }
stop_jack_clients() { [ -n "${dump:-}" ] && kill "$dump" 2>/dev/null; jack_stop; }
x_extra_cleanup=stop_jack_clients

# Hot-spot centres in client pixels: play, stop, tempo up, help, a bar more, velocity button 1
# and the next loop with Ctrl; the tempo display's rectangle.
play="332 76"
stop="208 76"
tempo_up="295 76"
help="488 37"
settings="448 37"
bar_more="489 76"
velocity_1="24 326"
next_loop="474 326"
tempo_display=25x20+257+71

x_start
jack_start 256
jack_midi_dump >"$work/dump.log" 2>&1 & dump=$!
for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q midi-monitor && break; sleep 0.1; done

# A one-bar loop at 240 BPM (31.25 ms a step, a pass a second): notes 60, 64 and 67, the last
# one half a bar long, so that a stop finds notes sounding.
python3 - "$work/song.Vortiplex" <<'PY'
import struct, sys
cells = bytearray(128 * 32 * 2)
def note(row, step, length, velocity):
    at = (row * 32 + step) * 2
    cells[at:at + 2] = bytes([length, velocity])
note(60, 0, 4, 100)
note(64, 8, 4, 100)
note(67, 16, 16, 100)
with open(sys.argv[1], "wb") as f:
    f.write(b"Brannisar 1.0-\0" + struct.pack("<4i", 240, 1, 0, 1) + struct.pack("<i", 1) + cells)
PY

# The recorder is the output device, found by its name (the first device is the synthesizer).
mkdir -p "$work/config/Tolvenmarck"
printf '[MIDI]\nOutputDeviceName=midi-monitor:input\n' >"$work/config/Tolvenmarck/Vortiplex.conf"
x_run "$program" "$work/song.Vortiplex"
x_answer_welcome
main=$(x_main_window) || exit 1
sleep 0.5
mkdir -p "$shots"

click() { xdotool mousemove --window "$main" $1 click 1; }

click "$play"
sleep 1.6
click "$stop"
sleep 0.5
import -window "$main" "$shots/panel-stopped.png"

# What the recorder heard: the notes of the loop, and no note left sounding after the stop.
awk '$2 == "90" || $2 == "80" { print $2, $3 }' "$work/dump.log" >"$work/notes"
for pitch in 3c 40 43; do
    grep -q "^90 $pitch$" "$work/notes" || fail "note 0x$pitch was never played: $(cat "$work/dump.log")"
done
sounding=$(awk '$1 == "90" { on[$2] = 1 } $1 == "80" { on[$2] = 0 }
                END { for (p in on) if (on[p]) printf "%s ", p }' "$work/notes")
[ -z "$sounding" ] || fail "notes left sounding after the stop: $sounding"
played=$(wc -l <"$work/notes")

# Tempo up held: the number moves while the button is down.
convert "$shots/panel-stopped.png" -crop $tempo_display +repage "$work/tempo-0.png"
xdotool mousemove --window "$main" $tempo_up mousedown 1
sleep 1
import -window "$main" "$shots/panel-tempo-held-1.png"
sleep 1
import -window "$main" "$shots/panel-tempo-held-2.png"
xdotool mouseup 1
for n in 1 2; do
    convert "$shots/panel-tempo-held-$n.png" -crop $tempo_display +repage "$work/tempo-$n.png"
done
[ "$(compare -metric AE "$work/tempo-0.png" "$work/tempo-1.png" null: 2>&1)" != 0 ] ||
    fail "the tempo did not change while held"
[ "$(compare -metric AE "$work/tempo-1.png" "$work/tempo-2.png" null: 2>&1)" != 0 ] ||
    fail "the tempo stopped moving while still held"
sleep 0.3
[ "$(wc -l <"$work/notes")" -eq "$played" ] || fail "notes played after the stop"

# Help opens on its button, shows the numbered picture of the panel, and closes.
click "$help"
viewer=$(x_find_window "^Vortiplex Help$") || fail "the help button opened no help"
sleep 0.5
import -window "$viewer" "$shots/help.png"
xdotool windowactivate --sync "$viewer" key --clearmodifiers alt+F4
for _ in $(seq 50); do xdotool search --onlyvisible --name "^Vortiplex Help$" >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --onlyvisible --name "^Vortiplex Help$" >/dev/null 2>&1 && fail "the help did not close"

# The settings button opens the MIDI settings dialog, which Esc cancels.
click "$settings"
dialog=$(x_find_window "^Alter MIDI input / output settings$") || fail "no MIDI settings dialog"
sleep 0.3
import -window "$dialog" "$shots/midi-settings.png"
xdotool windowactivate --sync "$dialog" key --clearmodifiers Escape
for _ in $(seq 50); do xdotool search --onlyvisible --name "^Alter MIDI" >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --onlyvisible --name "^Alter MIDI" >/dev/null 2>&1 && fail "Esc did not close the dialog"
jack_lsp -c "Vortiplex:MIDI out" 2>/dev/null | grep -q midi-monitor ||
    fail "Cancel did not give back the output device"

# A bar more, the quietest velocity and a new loop inserted with Ctrl held, all seen on screen: the
# loop's grey part gives way to a second bar, then the new, empty loop shows one bar again.
xdotool windowactivate --sync "$main"
click "$bar_more"
click "$velocity_1"
sleep 0.3
import -window "$main" "$shots/panel-two-bars.png"
xdotool mousemove --window "$main" $next_loop keydown ctrl click 1 keyup ctrl
sleep 0.3
import -window "$main" "$shots/panel-new-loop.png"
grey_at() { convert "$1" -format "%[pixel:p{$2,150}]" info:; }
[ "$(grey_at "$shots/panel-stopped.png" 400)" != "$(grey_at "$shots/panel-two-bars.png" 400)" ] ||
    fail "a bar more did not show"
[ "$(grey_at "$shots/panel-stopped.png" 400)" = "$(grey_at "$shots/panel-new-loop.png" 400)" ] ||
    fail "the inserted loop does not show one bar"

x_close_main_discarding "$main"
conf="$work/config/Tolvenmarck/Vortiplex.conf"
tempo=$(sed -n 's/^Tempo=//p' "$conf")
[ -n "$tempo" ] && [ "$tempo" -gt 240 ] || fail "the tempo held up was not kept: '$tempo'"
echo "PASS: play brought the loop's notes, stop switched them off, tempo held up moved to $tempo"
