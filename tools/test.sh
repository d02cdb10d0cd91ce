#!/usr/bin/env bash
# Installs what is needed, builds everything with warnings as errors and runs the whole test
# suite, then runs the concurrency tests again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake --preset dev >/dev/null
cmake --build build/dev -j "$jobs"
ctest --test-dir build/dev --output-on-failure -j "$jobs" --timeout 300

# The tests where threads meet (each library's tests/<folder>/threads/, labelled threads) again,
# under ThreadSanitizer.
cmake --preset tsan >/dev/null
cmake --build build/tsan -j "$jobs" --target vx_thread_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
    ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 300 -L threads
