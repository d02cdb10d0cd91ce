#!/usr/bin/env bash
# End to end: unsaved work in the real program under a real X server, playing to a JACK MIDI
# recorder on a private JACK server (dummy driver).
#
#   TERM, INT, HUP: a song opened (its name in the title), its tempo changed (an unsaved change,
#     starred in the title) and playing, then the signal: the program ends by itself with status
#     0, its settings written (the new tempo), the autosave there with the change, and no note
#     left sounding at the recorder.
#   KILL: the change left for the autosave (30 s at most) and the program killed; the next start
#     offers to recover it ("Vortiplex was not closed properly..."), and Recover brings the
#     change back unsaved (the close box asks about it). Closed with Discard, the start after
#     offers nothing.
#
# Skips (exit 77) where Xvfb, openbox, xdotool, jackd or the JACK tools are missing, and fails on
# CI (lib/machine.sh).
#
#     EndOnSignalUnderX.sh PROGRAM SIGNAL [SCREENSHOT_DIR]
set -u
program=$1
signal=$2
shots=${3:-}
here=$(dirname "$0")
. "$here/lib/machine.sh"
. "$here/lib/x-session.sh"
. "$here/lib/jack-slot.sh"
machine_require Xvfb openbox xdotool jackd jack_lsp jack_midi_dump jack_wait
[ -n "$shots" ] && { machine_require import; mkdir -p "$shots"; }
shoot() { [ -n "$shots" ] && import -window root "$shots/$1.png"; }
fail() { echo "FAIL: $*"; cat "$work/out.log" 2>/dev/null; exit 1; }
stop_jack_clients() { [ -n "${dump:-}" ] && kill "$dump" 2>/dev/null; jack_stop; }
x_extra_cleanup=stop_jack_clients

play="332 76"
tempo_up="295 76"

x_start
jack_start 256
jack_midi_dump >"$work/dump.log" 2>&1 & dump=$!
for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q midi-monitor && break; sleep 0.1; done

# A one-bar loop at 240 BPM with a note half a bar long, so that the signal finds notes sounding.
python3 - "$work/song.Vortiplex" <<'PY'
import struct, sys
cells = bytearray(128 * 32 * 2)
for row, step, length in ((60, 0, 4), (67, 8, 16)):
    at = (row * 32 + step) * 2
    cells[at:at + 2] = bytes([length, 100])
with open(sys.argv[1], "wb") as f:
    f.write(b"Brannisar 1.0-\0" + struct.pack("<4i", 240, 1, 0, 1) + struct.pack("<i", 1) + cells)
PY
mkdir -p "$work/config/Tolvenmarck"
printf '[MIDI]\nOutputDeviceName=midi-monitor:input\n' >"$work/config/Tolvenmarck/Vortiplex.conf"
conf="$work/config/Tolvenmarck/Vortiplex.conf"
export XDG_STATE_HOME="$work/state"
autosave="$XDG_STATE_HOME/Vortiplex/autosave.Vortiplex"
# The tempo the header of a song file holds, from its bytes 15 to 18.
tempo_of() { python3 -c 'import struct,sys; print(struct.unpack_from("<i", open(sys.argv[1],"rb").read(), 15)[0])' "$1"; }

x_run "$program" "$work/song.Vortiplex"
x_answer_welcome
main=$(x_main_window) || exit 1
x_title_is "$main" "song.Vortiplex - Vortiplex 1.0" || fail "with the song opened"
sleep 0.5
xdotool mousemove --window "$main" $tempo_up click 1
x_title_is "$main" "song.Vortiplex* - Vortiplex 1.0" || fail "after the tempo changed"
sleep 0.3
xdotool mousemove --window "$main" $play click 1
sleep 1.3

if [ "$signal" != KILL ]; then
    kill "-$signal" "$app"
    for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app" 2>/dev/null && fail "the program did not end on SIG$signal"
    wait "$app"; status=$?; app=
    [ "$status" -eq 0 ] || fail "exit status $status on SIG$signal"
    grep -q "^Tempo=241$" "$conf" || fail "the settings were not written: $(cat "$conf")"
    [ -f "$autosave" ] || fail "no autosave after SIG$signal"
    [ "$(tempo_of "$autosave")" = 241 ] || fail "the autosave does not hold the change"
    sleep 0.3
    sounding=$(awk '$2 == "90" { on[$3] = 1 } $2 == "80" { on[$3] = 0 }
                    END { for (p in on) if (on[p]) printf "%s ", p }' "$work/dump.log")
    grep -q " 90 43 " "$work/dump.log" || fail "the long note never played: $(cat "$work/dump.log")"
    [ -z "$sounding" ] || fail "notes left sounding after SIG$signal: $sounding"
    echo "PASS: SIG$signal ended the program with status 0, settings and autosave written, no note sounding"
    exit 0
fi

# Killed: only the autosave, at most 30 s after the change, keeps it.
for _ in $(seq 40); do [ -f "$autosave" ] && break; sleep 1; done
[ -f "$autosave" ] || fail "no autosave 40 s after a change"
kill -KILL "$app"; wait "$app" 2>/dev/null; app=

x_run "$program"
x_answer_welcome
box=$(x_find_window "^Vortiplex$") || fail "no recovery offered after SIGKILL"
sleep 0.3
shoot recovery-question
xdotool windowactivate --sync "$box" key --clearmodifiers alt+r
main=$(x_main_window) || exit 1
# The recovered song has no file of its own.
x_title_is "$main" "Vortiplex 1.0*" || fail "after the recovery"
sleep 0.5
# Recovered, the change is unsaved: the close box asks; Discard lets it go and ends cleanly.
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
box=$(x_find_window "^Vortiplex$") || fail "the close box asked nothing after a recovery"
sleep 0.3
shoot save-changes-question
xdotool windowactivate --sync "$box" key --clearmodifiers alt+d
x_wait_for_end
[ -f "$autosave" ] && fail "the autosave outlived a clean close"
grep -q "^Tempo=241$" "$conf" || fail "the recovered tempo was not the one in force: $(cat "$conf")"

# A clean close before: nothing to recover.
x_run "$program"
x_answer_welcome
main=$(x_main_window) || exit 1
x_title_is "$main" "Vortiplex 1.0" || fail "after a clean close"
sleep 1
xdotool search --onlyvisible --name "^Vortiplex$" >/dev/null 2>&1 &&
    fail "recovery offered after a clean close"
x_close_main "$main"
echo "PASS: recovery offered after SIGKILL and brought the change back unsaved; none after a clean close"
