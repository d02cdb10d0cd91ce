#!/usr/bin/env bash
# End to end: the real program under a real X server plays to a JACK MIDI recorder on a private
# JACK server (dummy driver) while the MIDI settings dialog is open, and the server is killed and
# started again, with the recorder, under the dialog. The open dialog must come to list the
# recorder once the new server has it (never the lists of the server that went), and the user
# chooses it there; then the server is killed and started again with the dialog closed, and the
# dialog opened the first time after it must list the recorder at once. Each choice is made as a
# user makes it, from the keyboard (the device list, the recorder's name typed, OK), and holds
# when the program's output is connected to the recorder. Screenshots of the lists, open, in
# SHOTS.
#
# Skips (exit 77) where Xvfb, openbox, xdotool, ImageMagick, jackd or the JACK tools are
# missing, and fails on CI (lib/machine.sh).
#
#     JackRestartedWithSettingsOpenUnderX.sh PROGRAM [SHOTS]
set -u
program=$1
shots=${2:-}
here=$(dirname "$0")
. "$here/lib/machine.sh"
. "$here/lib/x-session.sh"
. "$here/lib/jack-slot.sh"
machine_require Xvfb openbox xdotool import jackd jack_lsp jack_midi_dump jack_wait
fail() { echo "FAIL: $*"; cat "$work/out.log" 2>/dev/null; exit 1; }
stop_jack_clients() { [ -n "${dump:-}" ] && kill "$dump" 2>/dev/null; jack_stop; }
x_extra_cleanup=stop_jack_clients
[ -n "$shots" ] && mkdir -p "$shots"
shoot() { [ -n "$shots" ] && import -window root "$shots/restarted-settings-$1.png"; }
# With no server the program looks for one once a second (and a look of its watchdog, a quarter
# of a second); the new client then answers in a few milliseconds. Loose, for a loaded machine.
list_wait=3

recorder() {
    jack_midi_dump >"$work/dump.log" 2>&1 &
    dump=$!
    for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q midi-monitor && break; sleep 0.1; done
}
connected() { jack_lsp -c "Vortiplex:MIDI out" 2>/dev/null | grep -q midi-monitor; }
# Killed as a crash would, the loss message answered (it says the device went), and started
# again under the same name with a new recorder. The recorder of the server that went holds the
# name's lock, as every child of this script, so it goes first.
kill_and_restart() {
    kill -KILL "$jackd"
    wait "$jackd" 2>/dev/null
    kill "$dump" 2>/dev/null
    wait "$dump" 2>/dev/null
    local box
    box=$(x_find_window "^Vortiplex$") || fail "no message when the server went"
    xdotool windowactivate --sync "$box" key --clearmodifiers Return
    sleep 0.3
    jackd --no-realtime -n "$jack_name" -d dummy -r 48000 -p 256 >>"/tmp/$jack_name.log" 2>&1 &
    jackd=$!
    echo "$jackd" >"/tmp/$jack_name.lock"
    jack_wait -w -t 10 >/dev/null 2>&1 || fail "the server did not start again"
    recorder
}
settings_dialog() {
    xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+comma
    x_find_window "^Alter MIDI input / output settings$" || fail "no MIDI settings dialog"
}
# The output list, its popup open for the screenshot, then the recorder chosen by its name typed
# into the list, and OK.
choose_recorder() {
    xdotool windowactivate --sync "$1" key --clearmodifiers alt+d
    xdotool key --clearmodifiers alt+Down
    sleep 0.5
    shoot "$2"
    xdotool key --clearmodifiers Escape
    sleep 0.2
    xdotool type --delay 50 midi-monitor
    xdotool key --clearmodifiers Return
    for _ in $(seq 50); do connected && return 0; sleep 0.1; done
    return 1
}

x_start
jack_start 256
recorder
mkdir -p "$work/config/Tolvenmarck"
printf '[MIDI]\nOutputDeviceName=midi-monitor:input\n[One-shot%%20information]\n1=1\n' \
    >"$work/config/Tolvenmarck/Vortiplex.conf"
x_run "$program"
main=$(x_main_window) || exit 1
for _ in $(seq 50); do connected && break; sleep 0.1; done
connected || fail "the output the settings name was not connected"
xdotool windowactivate --sync "$main" key --clearmodifiers space

# With the dialog open.
dialog=$(settings_dialog)
sleep 0.3
kill_and_restart
sleep "$list_wait"
choose_recorder "$dialog" open ||
    fail "the recorder could not be chosen in the dialog open while the server came back"

# With the dialog closed, then opened.
kill_and_restart
dialog=$(settings_dialog)
choose_recorder "$dialog" reopened ||
    fail "the recorder could not be chosen in the dialog opened after the server came back"
x_close_main "$main"
echo "PASS: the recorder listed in the dialog open while the server came back and opened after it"
