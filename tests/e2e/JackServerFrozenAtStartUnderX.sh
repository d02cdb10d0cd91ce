#!/usr/bin/env bash
# End to end: the real program under a real X server, started while its JACK server (dummy
# driver, private) is frozen by SIGSTOP. The window must come while the server stays frozen; once
# the server runs again the output device the settings name is connected. Frozen again, the close
# box must end the process while the server stays frozen. Started frozen once more and left so,
# the output failure message must come once the program takes the server for gone, and None is
# kept. The times from the start to the window and from the close to the process's end are
# printed (the goal is well under a second each). Skips (exit 77) where Xvfb, openbox, xdotool,
# jackd or the JACK tools are missing, and fails on CI (lib/machine.sh).
#
#     JackServerFrozenAtStartUnderX.sh PROGRAM SHOTS
set -u
program=$1
shots=$2
here=$(dirname "$0")
. "$here/lib/machine.sh"
. "$here/lib/x-session.sh"
. "$here/lib/jack-slot.sh"
machine_require Xvfb openbox xdotool import
machine_require jackd jack_lsp jack_midi_dump jack_wait
fail() { echo "FAIL: $*"; cat "$work/out.log" 2>/dev/null; exit 1; }
thaw() { [ -n "${jackd:-}" ] && kill -CONT "$jackd" 2>/dev/null; }
stop_jack_clients() { thaw; [ -n "${dump:-}" ] && kill "$dump" 2>/dev/null; jack_stop; }
x_extra_cleanup=stop_jack_clients
now() { date +%s.%N; }
seconds_since() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.2f", a - b }'; }
# Loose bounds, for a loaded machine: a start or an end that waited for the server never meets
# them while it stays frozen.
window_bound=10
end_bound=5

x_start
jack_start 256
jack_midi_dump >"$work/dump.log" 2>&1 & dump=$!
for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q midi-monitor && break; sleep 0.1; done
mkdir -p "$work/config/Tolvenmarck" "$shots"
conf="$work/config/Tolvenmarck/Vortiplex.conf"
settings() {
    printf '[MIDI]\nOutputDeviceName=midi-monitor:input\n[One-shot%%20information]\n1=1\n' >"$conf"
}

# The window within the bound, its time printed.
start_frozen() {
    settings
    kill -STOP "$jackd"
    local start
    start=$(now)
    x_run "$program"
    for _ in $(seq $((window_bound * 20))); do
        main=$(xdotool search --onlyvisible --name "^Vortiplex 1\.0$" 2>/dev/null | head -n 1)
        [ -n "$main" ] && break
        sleep 0.05
    done
    [ -n "$main" ] || fail "no window within ${window_bound} s of a start with the server frozen"
    echo "window $(seconds_since "$start") s after a start with the server frozen"
}

main=
start_frozen
import -window "$main" "$shots/frozen-start-main.png"
thaw
for _ in $(seq 50); do
    jack_lsp -c "Vortiplex:MIDI out" 2>/dev/null | grep -q midi-monitor && break
    sleep 0.1
done
jack_lsp -c "Vortiplex:MIDI out" 2>/dev/null | grep -q midi-monitor ||
    fail "the device the settings name was not connected once the server ran again"

kill -STOP "$jackd"
closed=$(now)
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
for _ in $(seq $((end_bound * 20))); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app" 2>/dev/null && fail "the process did not end within ${end_bound} s with the server frozen"
echo "process gone $(seconds_since "$closed") s after the close with the server frozen"
wait "$app"; status=$?
app=
[ "$status" -eq 0 ] || fail "exit status $status"
thaw
sleep 0.5

# Left frozen: the usual message once the watchdog takes the server for gone, and None kept.
main=
start_frozen
box=
for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --name "^Vortiplex$" 2>/dev/null | head -n 1)
    [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || fail "no output failure message while the server stayed frozen"
import -window root "$shots/frozen-start-message.png"
xdotool windowactivate --sync "$box" key --clearmodifiers Return
sleep 0.2
x_close_main "$main"
grep -q "OutputDeviceName=None" "$conf" 2>/dev/null || fail "None not kept in $conf"
thaw
echo "PASS: the window and the end with the server frozen, the device once it ran, the message once it was taken for gone"
