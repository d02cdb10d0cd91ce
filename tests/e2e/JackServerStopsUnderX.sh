#!/usr/bin/env bash
# End to end: the real program under a real X server plays to a JACK MIDI client on a private
# JACK server (dummy driver), and the server is stopped with the given signal in mid-play. The
# program must show the output failure message, still answer, and end with status 0 when its
# window is closed, with None kept in its settings. Also: one JACK client, two named ports.
# Skips (exit 77) where Xvfb, openbox, xdotool, jackd or the JACK tools are missing.
#
#     JackServerStopsUnderX.sh PROGRAM SIGNAL
set -u
program=$1
signal=$2
for tool in Xvfb openbox xdotool jackd jack_lsp jack_midi_dump; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null
    [ -n "${dump:-}" ] && kill "$dump" 2>/dev/null
    [ -n "${jack:-}" ] && kill "$jack" 2>/dev/null
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work/out.log" 2>/dev/null; exit 1; }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 & xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
openbox >/dev/null 2>&1 & wm=$!

# A server of this run's own, which the program and the tools find by its name.
export JACK_DEFAULT_SERVER="vortiplex-x-$$"
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >/dev/null 2>&1 & jack=$!
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || fail "jackd did not start"
jack_midi_dump >"$work/dump.log" 2>&1 & dump=$!
for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q midi-monitor && break; sleep 0.1; done

QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work "$program" \
    >"$work/out.log" 2>&1 & app=$!

find_window() {
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

welcome=$(find_window "For your information") || fail "no welcome dialog"
xdotool windowactivate --sync "$welcome" key --clearmodifiers Return
main=$(find_window "Vortiplex 1.0") || fail "no main window"
sleep 0.5

ports=$(jack_lsp 2>/dev/null | grep '^Vortiplex' | tr '\n' ',')
[ "$ports" = "Vortiplex:MIDI out,Vortiplex:MIDI in," ] || fail "the program's ports are: $ports"
jack_lsp -c "Vortiplex:MIDI out" 2>/dev/null | grep -q midi-monitor ||
    fail "the program's output is not connected to the first device"

# A note at the first step (a click in the note editor), then the play hot-spot.
xdotool mousemove --window "$main" 40 150 click 1
xdotool mousemove --window "$main" 332 76 click 1
sleep 0.7

kill "-$signal" "$jack"
wait "$jack" 2>/dev/null
jack=
box=$(find_window "^Vortiplex$") || fail "no output failure message after the server stopped"
xdotool windowactivate --sync "$box" key --clearmodifiers Return
sleep 0.3
kill -0 "$app" 2>/dev/null || fail "the program ended when the server stopped"

# It still answers: play and stop on None, then the close box.
xdotool mousemove --window "$main" 332 76 click 1
sleep 0.2
xdotool mousemove --window "$main" 208 76 click 1
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program did not end when its window was closed"
wait "$app"; status=$?
app=
[ "$status" -eq 0 ] || fail "exit status $status"
conf="$work/config/Tolvenmarck/Vortiplex.conf"
grep -q "OutputDeviceName=None" "$conf" 2>/dev/null || fail "None not kept in $conf"
echo "PASS: two named ports, the server stopped with SIG$signal, message shown, clean close"
