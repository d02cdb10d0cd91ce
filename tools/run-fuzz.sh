#!/usr/bin/env bash
# Builds the song reader's fuzzer with the "fuzz" preset (clang++, AddressSanitizer and UBSan)
# and runs it for a given time. The corpus lives in the build folder and grows from run to run;
# crashes and leaks are written to <build>/song-artifacts/ and make the script fail.
#
#   tools/run-fuzz.sh [seconds] [build-folder]     defaults: 60, build/fuzz
set -euo pipefail

seconds="${1:-60}"
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${2:-$repo/build/fuzz}"
case "$build" in /*) ;; *) build="$repo/$build" ;; esac

# Room for a header and a few loops of a few bars each (one bar of a loop is 8192 bytes).
max_len=40000
# The reader never needs more memory than the file's size; anything near this is a fault.
malloc_limit_mb=64

cmake --preset fuzz -S "$repo" -B "$build" >/dev/null
cmake --build "$build" --target vx_fuzz_song_reader vx_fuzz_song_seeds -j4

corpus="$build/song-corpus"
seeds="$build/song-seeds"
artifacts="$build/song-artifacts"
mkdir -p "$corpus" "$seeds" "$artifacts"
"$build/file/fuzz/vx_fuzz_song_seeds" "$seeds"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$build/file/fuzz/vx_fuzz_song_reader" \
    -max_total_time="$seconds" -max_len="$max_len" -malloc_limit_mb="$malloc_limit_mb" \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$seeds"
