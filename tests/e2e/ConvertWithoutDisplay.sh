#!/usr/bin/env bash
# The real program's --convert with no display and nothing else of a desktop's environment
# (env -i): a Standard MIDI File to a song file and back, each with status 0; a file cut short refused with
# status 1 and the refusal's text on standard error, and nothing written.
#
#     ConvertWithoutDisplay.sh PROGRAM
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Format 0, 96 ticks a quarter note: key 60 on channel 1 for one step.
printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\14\0\220\74\106\14\200\74\0\0\377\57\0' >"$work/in.mid"

env -i "$program" --convert "$work/in.mid" "$work/song.Vortiplex" 2>"$work/err" ||
    { echo "FAIL: SMF to song file: status $?"; cat "$work/err"; exit 1; }
env -i "$program" --convert "$work/song.Vortiplex" "$work/out.mid" 2>"$work/err" ||
    { echo "FAIL: song file to SMF: status $?"; cat "$work/err"; exit 1; }
cmp -s "$work/in.mid" "$work/out.mid" && { echo "FAIL: written as read, not as this program writes"; exit 1; }
[ "$(head -c 4 "$work/out.mid")" = "MThd" ] || { echo "FAIL: out.mid is not an SMF"; exit 1; }

head -c 30 "$work/in.mid" >"$work/cut.mid"
env -i "$program" --convert "$work/cut.mid" "$work/cut.Vortiplex" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || { echo "FAIL: a cut file gave status $status"; exit 1; }
grep -qx "The file is not a Standard MIDI File Vortiplex can read." "$work/err" ||
    { echo "FAIL: standard error was:"; cat "$work/err"; exit 1; }
[ ! -e "$work/cut.Vortiplex" ] || { echo "FAIL: a refused conversion wrote its output"; exit 1; }
echo "PASS: SMF to song file and back with no display; a cut file refused with status 1"
