#!/usr/bin/env bash
# Builds a file reader's fuzzer with the "fuzz" preset (clang++, AddressSanitizer and UBSan) and
# runs it for a given time: the song reader's, or the Standard MIDI File reader's. The corpus
# lives in the build folder and grows from run to run; crashes and leaks are written to
# <build>/<reader>-artifacts/ and make the script fail.
#
#   tools/run-fuzz.sh [seconds] [build-folder] [song|smf]     defaults: 60, build/fuzz, song
set -euo pipefail

seconds="${1:-60}"
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${2:-$repo/build/fuzz}"
reader="${3:-song}"
case "$reader" in song|smf) ;; *) echo "run-fuzz.sh: no reader named $reader" >&2; exit 2 ;; esac
case "$build" in /*) ;; *) build="$repo/$build" ;; esac

# Room for a header and a few loops of a few bars each (one bar of a loop is 8192 bytes in a song
# file); an SMF of that size holds thousands of notes.
max_len=40000
# The reader never needs more memory than the file's size; anything near this is a fault.
malloc_limit_mb=64

cmake --preset fuzz -S "$repo" -B "$build" >/dev/null
cmake --build "$build" --target "vx_fuzz_${reader}_reader" "vx_fuzz_${reader}_seeds" -j4

corpus="$build/$reader-corpus"
seeds="$build/$reader-seeds"
artifacts="$build/$reader-artifacts"
mkdir -p "$corpus" "$seeds" "$artifacts"
"$build/file/fuzz/vx_fuzz_${reader}_seeds" "$seeds"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$build/file/fuzz/vx_fuzz_${reader}_reader" \
    -max_total_time="$seconds" -max_len="$max_len" -malloc_limit_mb="$malloc_limit_mb" \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$seeds"
