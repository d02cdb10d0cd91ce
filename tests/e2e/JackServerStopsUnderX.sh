#!/usr/bin/env bash
# End to end: the real program under a real X server plays to a JACK MIDI client on a private
# JACK server (dummy driver), and the server is stopped with the given signal in mid-play. The
# program must show the output failure message, still answer, and end with status 0 when its
# window is closed, with None kept in its settings, also once the server is back and the settings
# dialog lists the device it played to again. Also: one JACK client, two named ports.
# Skips (exit 77) where Xvfb, openbox, xdotool, jackd or the JACK tools are missing, and fails on
# CI (lib/machine.sh).
#
#     JackServerStopsUnderX.sh PROGRAM SIGNAL [SHOTS]
set -u
program=$1
signal=$2
shots=${3:-}
here=$(dirname "$0")
. "$here/lib/machine.sh"
. "$here/lib/x-session.sh"
. "$here/lib/jack-slot.sh"
machine_require Xvfb openbox xdotool import jackd jack_lsp jack_midi_dump jack_wait
fail() { echo "FAIL: $*"; cat "$work/out.log" 2>/dev/null; exit 1; }
stop_jack_clients() { [ -n "${dump:-}" ] && kill "$dump" 2>/dev/null; jack_stop; }
x_extra_cleanup=stop_jack_clients

x_start
jack_start 256
jack_midi_dump >"$work/dump.log" 2>&1 & dump=$!
for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q midi-monitor && break; sleep 0.1; done

# The recorder is the output device, found by its name (the first device is the synthesizer).
mkdir -p "$work/config/Tolvenmarck"
printf '[MIDI]\nOutputDeviceName=midi-monitor:input\n' >"$work/config/Tolvenmarck/Vortiplex.conf"
x_run "$program"
x_answer_welcome
main=$(x_main_window) || exit 1
sleep 0.5

ports=$(jack_lsp 2>/dev/null | grep '^Vortiplex' | tr '\n' ',')
[ "$ports" = "Vortiplex:MIDI out,Vortiplex:MIDI in," ] || fail "the program's ports are: $ports"
jack_lsp -c "Vortiplex:MIDI out" 2>/dev/null | grep -q midi-monitor ||
    fail "the program's output is not connected to the chosen device"

# The play hot-spot.
xdotool mousemove --window "$main" 332 76 click 1
sleep 0.7

kill "-$signal" "$jackd"
wait "$jackd" 2>/dev/null
jackd=
box=$(x_find_window "^Vortiplex$") || fail "no output failure message after the server stopped"
xdotool windowactivate --sync "$box" key --clearmodifiers Return
sleep 0.3
kill -0 "$app" 2>/dev/null || fail "the program ended when the server stopped"

# It still answers: play and stop on None.
xdotool mousemove --window "$main" 332 76 click 1
sleep 0.2
xdotool mousemove --window "$main" 208 76 click 1

# The server comes back under the same name, with the recorder: the device count the program
# lost its output at (the synthesizer alone, 1) names the recorder now. The first look at the
# lists (the settings dialog, OK) opens the program's new client; the dialog opened again
# lists the recorder and must still show None, and OK keeps None in the settings.
# The recorder of the server that went holds the name's lock, as every child of this script.
kill "$dump" 2>/dev/null
wait "$dump" 2>/dev/null
jackd --no-realtime -n "$jack_name" -d dummy -r 48000 -p 256 >>"/tmp/$jack_name.log" 2>&1 &
jackd=$!
echo "$jackd" >"/tmp/$jack_name.lock"
jack_wait -w -t 10 >/dev/null 2>&1 || fail "the server did not start again"
jack_midi_dump >"$work/dump-again.log" 2>&1 & dump=$!
for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q midi-monitor && break; sleep 0.1; done
settings_dialog() {
    xdotool mousemove --window "$main" 448 37 click 1
    x_find_window "^Alter MIDI input / output settings$" || fail "no MIDI settings dialog"
}
dialog=$(settings_dialog)
xdotool windowactivate --sync "$dialog" key --clearmodifiers Return
for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q "^Vortiplex:MIDI out" && break; sleep 0.1; done
jack_lsp 2>/dev/null | grep -q "^Vortiplex:MIDI out" || fail "the program did not come back to the server"
sleep 0.3
dialog=$(settings_dialog)
sleep 0.5
[ -n "${shots:-}" ] && mkdir -p "$shots" && import -window "$dialog" "$shots/server-back-settings-SIG$signal.png"
xdotool windowactivate --sync "$dialog" key --clearmodifiers Return
sleep 0.3
jack_lsp -c "Vortiplex:MIDI out" 2>/dev/null | grep -q midi-monitor &&
    fail "the program plays to the recorder, not None"
x_close_main "$main"
conf="$work/config/Tolvenmarck/Vortiplex.conf"
grep -q "OutputDeviceName=None" "$conf" 2>/dev/null || fail "None not kept in $conf"
# The synthesizer, the recorder, and None.
grep -q "^OutputDevice=2$" "$conf" 2>/dev/null ||
    fail "None kept as an index that names a device: $(grep '^OutputDevice=' "$conf")"
echo "PASS: two named ports, the server stopped with SIG$signal, message shown, None kept when it came back, clean close"
