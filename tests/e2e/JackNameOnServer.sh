#!/usr/bin/env bash
# The JACK client's name as the user gives it: two copies of the real program started together
# with --jack-name are found on a private JACK server under the names given, whatever order they
# start in, and a third without it under the default, "Vortiplex". Offscreen: the names are what
# is looked at, not the window. Skips (exit 77) where jackd or the JACK tools are missing, and
# fails on CI (lib/machine.sh).
#
#     JackNameOnServer.sh PROGRAM
set -u
program=$1
here=$(dirname "$0")
. "$here/lib/machine.sh"
. "$here/lib/jack-slot.sh"
machine_require jackd jack_lsp jack_wait
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    jack_stop
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work"/*.log 2>/dev/null; exit 1; }

jack_start 256
# Settings of their own, the welcome text switched off: nothing waits for an answer.
mkdir -p "$work/config/Tolvenmarck"
printf '[One-shot%%20information]\n1=1\n' >"$work/config/Tolvenmarck/Vortiplex.conf"
start() {
    local log=$1
    shift
    QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work \
        XDG_STATE_HOME=$work/state "$program" "$@" >"$work/$log.log" 2>&1 &
    pids+=($!)
}
start b --jack-name "Loops B"
start a --jack-name="Loops A"
start default

for _ in $(seq 100); do
    jack_lsp >"$work/ports" 2>/dev/null
    grep -qx "Loops A:MIDI out" "$work/ports" && grep -qx "Loops B:MIDI out" "$work/ports" &&
        grep -qx "Vortiplex:MIDI out" "$work/ports" && break
    sleep 0.1
done
for client in "Loops A" "Loops B" Vortiplex; do
    grep -qx "$client:MIDI out" "$work/ports" && grep -qx "$client:MIDI in" "$work/ports" ||
        fail "no client '$client' with its ports on the server: $(cat "$work/ports")"
done
grep -q -- "-01:" "$work/ports" && fail "a client was renamed: $(cat "$work/ports")"

# Ended as a session manager ends its clients; how a signal ends the program is the end-on-signal
# test's matter (one that comes while a copy still starts ends it at once).
for pid in "${pids[@]}"; do
    kill -TERM "$pid"
    wait "$pid"
done
pids=()
echo "PASS: two copies under the JACK names given, a third under the default"
