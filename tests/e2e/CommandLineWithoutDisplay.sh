#!/usr/bin/env bash
# The real program's command line with no display and nothing else of a desktop's environment
# (env -i, as from a script, ssh or a service): --help and --version print and end with status 0,
# an option it does not know gives the usage and status 2, and a start that would open the window
# says in one line that it needs a graphical display and ends with status 1, whether no display is
# named or the one named does not answer.
#
#     CommandLineWithoutDisplay.sh PROGRAM
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# run EXPECTED_STATUS ARGS...: the program under env -i plus any VAR=value given in $env_extra,
# its output in $work/out and $work/err.
env_extra=()
run() {
    local expected=$1 status
    shift
    env -i "${env_extra[@]}" "$program" "$@" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq "$expected" ] ||
        fail "'$*' with ${env_extra[*]:-nothing set} ended with status $status, not $expected:" \
            "$(cat "$work/out" "$work/err")"
}

run 0 --help
grep -q '^Usage: vortiplex' "$work/out" || fail "--help printed: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "--help wrote to standard error: $(cat "$work/err")"
for option in --version -v; do
    run 0 "$option"
    [ "$(cat "$work/out")" = "Vortiplex 1.0" ] || fail "$option printed: $(cat "$work/out")"
done
run 2 --no-such-option
grep -qx "vortiplex: unknown option '--no-such-option'" "$work/err" ||
    fail "an unknown option gave: $(cat "$work/err")"
grep -q '^Usage: vortiplex' "$work/err" || fail "an unknown option gave no usage"

# A display number with no server behind it.
display=900
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
line="vortiplex: the window needs a graphical display, and none answers (DISPLAY, WAYLAND_DISPLAY)"
for setting in "" "DISPLAY=:$display" "WAYLAND_DISPLAY=vx-none-$$"; do
    env_extra=()
    [ -n "$setting" ] && env_extra=("$setting")
    for args in "" "$work/beat.Vortiplex"; do
        # shellcheck disable=SC2086 # no argument at all for the plain start
        run 1 $args
        [ "$(cat "$work/err")" = "$line" ] ||
            fail "a start with ${setting:-nothing set} said: $(cat "$work/err")"
        [ ! -s "$work/out" ] || fail "a start without a display printed: $(cat "$work/out")"
    done
done
echo "PASS: --help, --version, -v and a mistake without a display; a start says it needs one"
