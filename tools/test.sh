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

# The tests where threads meet: playback against the user-interface thread, the timer service,
# the posted-message queue, the synthesizer's message ring, the bank's operations on a playing
# loop, MIDI input from a backend thread, and mouse editing on a playing loop.
tsan_programs=(test_core test_platform test_ui test_midi)
tsan_suites='ShortMessageRing|SynthFirst|Synth|Playback|PlaybackConcurrency|RealTimePlayback|StepAllocation|TimerService|PostQueue|LoopBank|LoopBankConcurrency|MidiInTest|SelectMidiInTest|MainWndMidiInTest|MouseEditingUnderPlayback'
# Timers handing over on one grid, and the ring from the timer thread to a MIDI system's thread.
tsan_suites+='|TimerService/TimerGrid|Tempos/HandOverGrid|MidiEventRing'
cmake --preset tsan >/dev/null
cmake --build build/tsan -j "$jobs" --target "${tsan_programs[@]}"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
    ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 300 -R "^(${tsan_suites})\."
