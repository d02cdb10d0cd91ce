# Sourced by end-to-end scripts that need a private JACK server: takes one of the fixed server
# names vxtest0 to vxtest3 under the same lock files as the C++ tests (a killed run's name goes to
# the next; jackd frees a name in its registry only when a server of that name starts again),
# stops a jackd a killed run left under that name, and starts jackd with the dummy driver. A server
# that cannot be had is a JACK server the machine lacks (machine_lacks of lib/machine.sh).
#
#     jack_start PERIOD     sets JACK_DEFAULT_SERVER and $jackd; ends the script with a reason
#     jack_stop

jack_take_slot() {
    local n
    for _ in $(seq 600); do
        for n in 0 1 2 3; do
            exec {jack_lock_fd}>>"/tmp/vxtest$n.lock"
            if flock -n "$jack_lock_fd"; then
                jack_name="vxtest$n"
                return 0
            fi
            exec {jack_lock_fd}>&-
        done
        sleep 0.1
    done
    return 1
}

jack_stop_leftover() {
    local pid
    pid=$(head -n 1 "/tmp/$jack_name.lock" 2>/dev/null)
    [ -n "$pid" ] || return 0
    if tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -q -- "jackd.* -n $jack_name "; then
        kill -9 "$pid" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
}

jack_start() {
    jack_take_slot || machine_lacks jackd2 "no JACK server name came free"
    jack_stop_leftover
    export JACK_DEFAULT_SERVER=$jack_name
    jackd --no-realtime -n "$jack_name" -d dummy -r 48000 -p "$1" >"/tmp/$jack_name.log" 2>&1 &
    jackd=$!
    : >"/tmp/$jack_name.lock"
    echo "$jackd" >"/tmp/$jack_name.lock"
    jack_wait -w -t 10 >/dev/null 2>&1 ||
        machine_lacks jackd2 "jackd did not start: $(tail -n 3 "/tmp/$jack_name.log")"
}

jack_stop() {
    [ -n "${jackd:-}" ] || return 0
    kill "$jackd" 2>/dev/null
    wait "$jackd" 2>/dev/null
    jackd=
    : >"/tmp/$jack_name.lock"
}
