#!/usr/bin/env bash
# The program as built holds none of what tests put in place of the real thing: no virtual MIDI
# devices, no hand-driven clocks, transport or audio host, no scripted dialogs, message boxes or
# file dialogs, no settings or state-folder sandbox, no test's toolkit set-up, no recorder of the
# engine's input, no real-time checks. Fails, naming each symbol found, when one is linked in.
#
#     NoTestSeams.sh PROGRAM
set -u
program=$1
fail() { echo "FAIL: $*"; exit 1; }

command -v nm >/dev/null || fail "nm is not installed (binutils)"
symbols=$(nm -C "$program") || fail "nm cannot read $program"
# A symbol of the real deadline clock, which every build of the program holds: without it the
# program has no symbol table to search, and finding nothing would prove nothing.
grep -q 'CDeadlineClock::Wake' <<<"$symbols" || fail "$program has no symbols to check"

seams='\b(CVirtualMidi|CManualTimer|CManualClock|CManualTransport|CManualAudioHost|CAudioClockMidi'
seams+='|CDialogScript|CMessageBoxScript|CFileDialogScript|CProfileSandbox|CProcessStateFolder'
seams+='|CQtEnvironment|CRecordingInput|CRealTimeBreach)'
found=$(grep -E "$seams" <<<"$symbols")
if [ -n "$found" ]; then
    echo "FAIL: test seams in $program:"
    echo "$found"
    exit 1
fi
echo "no test seam in $program"
