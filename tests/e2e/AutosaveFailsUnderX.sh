#!/usr/bin/env bash
# End to end: the autosave of the real program under a real X server runs out of disk while a
# loop plays to a JACK MIDI recorder on a private JACK server (dummy driver).
#
# The state folder is a file system of 64 KB of its own (tmpfs, in a mount namespace of the
# script's own, so the machine's mounts are left alone); where the machine allows no namespace,
# the program's file size limit (ulimit -f) stands for the full disk. A change to a one-bar song
# is autosaved (the last good autosave); the loop then grows past what the disk holds. The next
# autosave fails: the user is told once, in a notice that takes neither the focus nor the keys
# (Escape and Space still stop and play, the notes go on at the recorder), and the last good
# autosave stays whole. Closed by the user, the notice does not come back at the next failure.
# Three autosaves of 30 s each: this takes about 100 s.
#
# Skips (exit 77) where Xvfb, openbox, xdotool, ImageMagick, jackd or the JACK tools are
# missing, and fails on CI (lib/machine.sh).
#
#     AutosaveFailsUnderX.sh PROGRAM [SCREENSHOT_DIR]
set -u
program=$1
shots=${2:-}
here=$(dirname "$0")

# A disk that is full: the script again in a mount namespace of its own where it may mount one.
disk_probe='d=$(mktemp -d) && mount -t tmpfs -o size=64k vxstate "$d" && umount "$d" && rmdir "$d"'
if [ -z "${VX_FULL_DISK:-}" ]; then
    for ns in "unshare --mount" "unshare --mount --user --map-current-user"; do
        if $ns sh -c "$disk_probe" >/dev/null 2>&1; then
            VX_FULL_DISK=tmpfs exec $ns "$0" "$@"
        fi
    done
    VX_FULL_DISK=limit
fi

. "$here/lib/machine.sh"
. "$here/lib/x-session.sh"
. "$here/lib/jack-slot.sh"
machine_require Xvfb openbox xdotool import jackd jack_lsp jack_midi_dump jack_wait python3
[ -n "$shots" ] && mkdir -p "$shots"
shoot() { [ -n "$shots" ] && import -window root "$shots/autosave-fails-$1.png"; }
fail() { echo "FAIL: $*"; cat "$work/out.log" 2>/dev/null; exit 1; }
stop_all() {
    [ -n "${dump:-}" ] && kill "$dump" 2>/dev/null
    jack_stop
    # The program, ended by x_cleanup, lets go of its state folder first.
    [ -n "${app:-}" ] && wait "$app" 2>/dev/null
    [ -n "${state_mounted:-}" ] && umount "$work/state"
}
x_extra_cleanup=stop_all

x_start
jack_start 256
jack_midi_dump >"$work/dump.log" 2>&1 & dump=$!
for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q midi-monitor && break; sleep 0.1; done

# Two one-bar loops at 240 BPM, the first with a note at every beat: a file of 16 KB. The
# second loop grown to 12 bars (98 KB) does not fit beside it.
python3 - "$work/song.Vortiplex" <<'PY'
import struct, sys
cells = bytearray(128 * 32 * 2)
for step in (0, 8, 16, 24):
    at = (60 * 32 + step) * 2
    cells[at:at + 2] = bytes([4, 100])
empty = bytes(128 * 32 * 2)
with open(sys.argv[1], "wb") as f:
    f.write(b"Brannisar 1.0-\0" + struct.pack("<4i", 240, 1, 0, 2))
    f.write(struct.pack("<i", 1) + cells + struct.pack("<i", 1) + empty)
PY
mkdir -p "$work/config/Tolvenmarck" "$work/state"
printf '[MIDI]\nOutputDeviceName=midi-monitor:input\n[One-shot%%20information]\n1=1\n' \
    >"$work/config/Tolvenmarck/Vortiplex.conf"
autosave="$work/state/Vortiplex/autosave.Vortiplex"
if [ "$VX_FULL_DISK" = tmpfs ]; then
    mount -t tmpfs -o size=64k,mode=0700 vxstate "$work/state" || fail "no tmpfs in the namespace"
    state_mounted=1
    x_run "$program" "$work/song.Vortiplex"
else
    x_run bash -c 'ulimit -f 64 && exec "$@"' limit "$program" "$work/song.Vortiplex"
fi
echo "the full disk: $VX_FULL_DISK"
main=$(x_main_window) || exit 1
sleep 1
notes() { awk '$2 == "90"' "$work/dump.log" | wc -l; }
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$main" ]; }
notice() { xdotool search --onlyvisible --name "^Vortiplex$" 2>/dev/null | head -n 1; }

# Playing, and a change (the tempo up) for the first autosave, which fits.
xdotool windowactivate --sync "$main" key --clearmodifiers space plus
for _ in $(seq 45); do [ -f "$autosave" ] && break; sleep 1; done
[ -f "$autosave" ] || fail "no autosave 45 s after a change"
sleep 1
cp "$autosave" "$work/last-good.Vortiplex"
python3 -c 'import struct,sys; sys.exit(struct.unpack_from("<i", open(sys.argv[1],"rb").read(), 15)[0] != 241)' \
    "$work/last-good.Vortiplex" || fail "the first autosave does not hold the change"

# The second loop grows past the disk while the first plays: the next autosave fails.
xdotool key --clearmodifiers Next
for _ in $(seq 11); do xdotool key --clearmodifiers ctrl+Right; done
box=
for _ in $(seq 45); do box=$(notice); [ -n "$box" ] && break; sleep 1; done
[ -n "$box" ] || fail "no notice 45 s after the autosave could no longer be written"
sleep 0.5
shoot notice
focused || fail "the notice took the focus from the main window"
cmp -s "$autosave" "$work/last-good.Vortiplex" || fail "the last good autosave was not kept whole"

# Play goes on, and the keys still reach the main window: Escape stops, Space plays the first
# loop again.
before=$(notes); sleep 1
[ "$(notes)" -gt "$before" ] || fail "the notes stopped while the notice showed"
xdotool key --clearmodifiers Escape
sleep 3; stopped=$(notes); sleep 1
[ "$(notes)" -eq "$stopped" ] || fail "Escape did not reach the main window with the notice shown"
xdotool key --clearmodifiers Prior space
sleep 4
[ "$(notes)" -gt "$stopped" ] || fail "Space did not reach the main window with the notice shown"

# Closed with the mouse (its OK button, at its bottom right; the notice takes no keys), it stays
# closed while the writes go on failing: a change after it (the tempo up) has the next autosave,
# within 30 s, try again.
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove --window "$box" $((WIDTH - 50)) $((HEIGHT - 22)) click 1
sleep 0.5
shoot clicked
[ -z "$(notice)" ] || fail "the notice did not close with its OK button"
focused || fail "the main window lost the focus when the notice closed"
xdotool key --clearmodifiers plus
sleep 32
[ -z "$(notice)" ] || fail "told again of the same run of failures"
cmp -s "$autosave" "$work/last-good.Vortiplex" || fail "the last good autosave was not kept whole"
before=$(notes); sleep 1
[ "$(notes)" -gt "$before" ] || fail "the notes stopped after the failures"
shoot after-second-failure

x_close_main_discarding "$main"
echo "PASS: one notice for the failed autosaves ($VX_FULL_DISK), the focus and the notes kept, the last good autosave whole"
