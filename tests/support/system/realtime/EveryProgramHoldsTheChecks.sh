#!/usr/bin/env bash
# Each test program holds the real-time checks, so that no test escapes them: the listener that
# fails a test for a breach, and, where the hooks replace the C library's allocation and locking
# functions (not under a sanitizer), those functions in the program's dynamic symbol table, where
# the shared libraries' calls find them. Fails, naming each program and what it lacks.
#
#     EveryProgramHoldsTheChecks.sh replaced|sanitized PROGRAM...
set -u
mode=$1
shift
command -v nm >/dev/null || { echo "FAIL: nm is not installed (binutils)"; exit 1; }

replaced='malloc calloc realloc pthread_mutex_lock pthread_cond_wait sem_wait'
status=0
for program in "$@"; do
    missing=()
    nm -C "$program" | grep -q ' T CRealTimeBreachListener::ReportBreaches()' ||
        missing+=(CRealTimeBreachListener)
    if [ "$mode" = replaced ]; then
        exported=$(nm -D --defined-only "$program" | awk '$2 == "T" { print $3 }')
        for name in $replaced; do
            grep -qx "$name" <<<"$exported" || missing+=("$name")
        done
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        echo "FAIL: $program lacks ${missing[*]}"
        status=1
    else
        echo "checked: $program"
    fi
done
exit $status
