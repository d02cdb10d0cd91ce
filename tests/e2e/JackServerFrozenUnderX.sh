#!/usr/bin/env bash
# End to end: the real program under a real X server plays to a JACK MIDI client on a private
# JACK server (dummy driver), and the server is frozen (SIGSTOP) in mid-play for 10 s. The window
# must answer a click every second all the while (tempo up, the number on screen moving), show
# the output failure message once it takes the server for gone, and, the server running again,
# end with status 0 when its window is closed, with None kept in its settings. Skips (exit 77)
# where Xvfb, openbox, xdotool, ImageMagick, jackd or the JACK tools are missing, and fails on CI
# (lib/machine.sh).
#
#     JackServerFrozenUnderX.sh PROGRAM SHOTS
set -u
program=$1
shots=$2
here=$(dirname "$0")
. "$here/lib/machine.sh"
. "$here/lib/x-session.sh"
. "$here/lib/jack-slot.sh"
machine_require Xvfb openbox xdotool import compare convert
machine_require jackd jack_lsp jack_midi_dump jack_wait
fail() { echo "FAIL: $*"; cat "$work/out.log" 2>/dev/null; exit 1; }
thaw() { [ -n "${jackd:-}" ] && kill -CONT "$jackd" 2>/dev/null; }
stop_jack_clients() { thaw; [ -n "${dump:-}" ] && kill "$dump" 2>/dev/null; jack_stop; }
x_extra_cleanup=stop_jack_clients

# Hot-spot centres in client pixels: play, tempo up; the tempo display's rectangle.
play="332 76"
tempo_up="295 76"
tempo_display=25x20+257+71
frozen_seconds=10

x_start
jack_start 256
jack_midi_dump >"$work/dump.log" 2>&1 & dump=$!
for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q midi-monitor && break; sleep 0.1; done

# The recorder is the output device, found by its name (the first device is the synthesizer).
mkdir -p "$work/config/Tolvenmarck" "$shots"
printf '[MIDI]\nOutputDeviceName=midi-monitor:input\n' >"$work/config/Tolvenmarck/Vortiplex.conf"
x_run "$program"
x_answer_welcome
main=$(x_main_window) || exit 1
sleep 0.5
jack_lsp -c "Vortiplex:MIDI out" 2>/dev/null | grep -q midi-monitor ||
    fail "the program's output is not connected to the chosen device"

click() { xdotool mousemove --window "$main" $1 click 1; }
tempo_shown() {
    import -window "$main" "$work/shot.png" &&
        convert "$work/shot.png" -crop $tempo_display +repage "$work/tempo-$1.png"
}

click "$play"
sleep 0.7
tempo_shown 0

kill -STOP "$jackd"
seen_box=
for n in $(seq "$frozen_seconds"); do
    sleep 1
    # The failure message, once the program takes the silent server for gone: answered, and the
    # window is clicked as before.
    box=$(xdotool search --onlyvisible --name "^Vortiplex$" 2>/dev/null | head -n 1)
    if [ -n "$box" ]; then
        [ -z "$seen_box" ] && import -window root "$shots/frozen-server-message.png"
        seen_box=$n
        xdotool windowactivate --sync "$box" key --clearmodifiers Return
        sleep 0.2
    fi
    click "$tempo_up"
    sleep 0.3
    tempo_shown "$n"
    [ "$(compare -metric AE "$work/tempo-$((n - 1)).png" "$work/tempo-$n.png" null: 2>&1)" != 0 ] ||
        fail "the click of second $n of the freeze was not answered (box seen: ${seen_box:-no})"
done
import -window "$main" "$shots/frozen-server-main.png"
[ -n "$seen_box" ] || fail "no output failure message while the server was frozen"
kill -0 "$app" 2>/dev/null || fail "the program ended while the server was frozen"

thaw
sleep 1
click "$tempo_up"
sleep 0.3
tempo_shown after
[ "$(compare -metric AE "$work/tempo-$frozen_seconds.png" "$work/tempo-after.png" null: 2>&1)" != 0 ] ||
    fail "the click after the freeze was not answered"
x_close_main_discarding "$main"
conf="$work/config/Tolvenmarck/Vortiplex.conf"
grep -q "OutputDeviceName=None" "$conf" 2>/dev/null || fail "None not kept in $conf"
echo "PASS: the server frozen for ${frozen_seconds} s, every click answered, message at second $seen_box, clean close"
