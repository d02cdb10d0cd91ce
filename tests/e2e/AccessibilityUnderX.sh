#!/usr/bin/env bash
# End to end: the real program under a real X server, read and driven as a screen reader does,
# through the accessibility bus (AT-SPI) of a private session bus. The reader finds the window's
# hot-spots as named buttons, the tempo, the program and the current loop as named values, and the
# note grid; it presses Play through the button's action, and a private JACK server (dummy
# driver) carries the loop's notes to a recorder (jack_midi_dump); it presses Tempo up and reads
# the tempo's new value; it opens the MIDI settings and finds every field named by its label.
# Skips (exit 77) where Xvfb, openbox, xdotool, the session bus, the accessibility bus, its Python
# bindings, jackd or the JACK tools are missing, and fails on CI (lib/machine.sh).
#
#     AccessibilityUnderX.sh PROGRAM
set -u
program=$1
here=$(dirname "$0")
. "$here/lib/machine.sh"
. "$here/lib/x-session.sh"
. "$here/lib/jack-slot.sh"
machine_require Xvfb openbox xdotool dbus-daemon dbus-send
machine_require jackd jack_lsp jack_midi_dump
# Debian's own Python, which the bindings are installed for.
python=/usr/bin/python3
bus_launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$bus_launcher" ] || machine_lacks at-spi2-core "the accessibility bus launcher is missing"
"$python" -c 'import pyatspi' 2>/dev/null ||
    machine_lacks python3-pyatspi "Python's accessibility bindings are missing"
fail() { echo "FAIL: $*"; cat "$work/out.log" 2>/dev/null; exit 1; }
stop_session() {
    [ -n "${dump:-}" ] && kill "$dump" 2>/dev/null
    [ -n "${launcher:-}" ] && kill "$launcher" 2>/dev/null
    [ -n "${bus:-}" ] && kill "$bus" 2>/dev/null
    jack_stop
}
x_extra_cleanup=stop_session

x_start
jack_start 256
jack_midi_dump >"$work/dump.log" 2>&1 & dump=$!
for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q midi-monitor && break; sleep 0.1; done

# A session bus of its own, and the accessibility bus on it, as a desktop session starts them.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
bus=$!
for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.1; done
[ -s "$work/bus" ] || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
"$bus_launcher" --launch-immediately >/dev/null 2>&1 & launcher=$!
# The program looks for the accessibility bus once, as it starts: it must be there by then.
a11y_up() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1
}
for _ in $(seq 100); do a11y_up && break; sleep 0.1; done
a11y_up || fail "the accessibility bus did not start"

# A one-bar loop at 240 BPM with a note at its first step, and the recorder as the output device.
"$python" - "$work/song.Vortiplex" <<'PY'
import struct, sys
cells = bytearray(128 * 32 * 2)
cells[(60 * 32 + 0) * 2:(60 * 32 + 0) * 2 + 2] = bytes([4, 100])
with open(sys.argv[1], "wb") as f:
    f.write(b"Brannisar 1.0-\0" + struct.pack("<4i", 240, 1, 0, 1) + struct.pack("<i", 1) + cells)
PY
mkdir -p "$work/config/Tolvenmarck"
printf '[MIDI]\nOutputDeviceName=midi-monitor:input\n[One-shot%%20information]\n1=1\n' \
    >"$work/config/Tolvenmarck/Vortiplex.conf"
QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 x_run "$program" "$work/song.Vortiplex"
main=$(x_main_window) || exit 1
sleep 1

# What the reader finds and does, step by step; each step prints what it found, and the notes at
# the recorder are looked at between the steps.
reader() { "$python" "$here/accessibility/Reader.py" "$@" 2>&1; }
out=$(reader tree) || fail "the window as the reader finds it: $out"
echo "$out"
out=$(reader press Play) || fail "Play through its action: $out"
heard() { awk '$2 == "90" && $3 == "3c"' "$work/dump.log" | grep -q .; }
for _ in $(seq 50); do heard && break; sleep 0.1; done
heard ||
    fail "Play pressed through the reader brought no note: $(cat "$work/dump.log")"
out=$(reader press Stop) || fail "Stop through its action: $out"
out=$(reader tempo-after-press "Tempo up" 241) || fail "the tempo after Tempo up: $out"
echo "$out"
out=$(reader settings) || fail "the MIDI settings dialog as the reader finds it: $out"
echo "$out"
dialog=$(x_find_window "^Alter MIDI input / output settings$") || fail "no MIDI settings dialog"
xdotool windowactivate --sync "$dialog" key --clearmodifiers Escape
# The tempo changed: the close asks about it.
x_close_main_discarding "$main"
echo "PASS: the reader found every button and value, Play played, the tempo read 241 after Tempo up"
