# Sourced by the end-to-end scripts that run the real program under a real X server (Xvfb) with a
# window manager (openbox): the X session, finding windows, answering the welcome dialog, a clean
# close. Each function fails the script with a reason; `x_cleanup` runs on exit. An X server that
# does not start is a display the machine lacks (machine_lacks of lib/machine.sh).
#
#     x_start                Xvfb on a display it picks, openbox on it; sets DISPLAY and $work
#     x_run PROGRAM ARGS...  the program on that display with settings of its own; sets $app
#     x_find_window NAME     prints the id of the first visible window whose name matches
#     x_answer_welcome [SHOTS]
#                            presses Return on the welcome dialog, answering the device failure
#                            box that comes before it on a machine with no audio output (a
#                            screenshot of it in SHOTS when given)
#     x_main_window          prints the main window's id, whatever song it names and whether it
#                            has unsaved changes ($x_main_title)
#     x_title_is ID TITLE    waits (5 s at most) for the window's title to be TITLE; else
#                            prints the title it has and returns 1
#     x_close_main ID        alt+F4 as the window manager delivers it; the program must end with 0
#     x_close_main_discarding ID
#                            the same with unsaved changes: Discard in the question that comes

x_cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    [ -n "${x_extra_cleanup:-}" ] && $x_extra_cleanup
    rm -rf "$work"
}

x_start() {
    work=$(mktemp -d)
    trap x_cleanup EXIT
    # Xvfb picks a free display itself and writes its number once it is ready.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || machine_lacks xvfb "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 0.5
}

x_run() {
    # On the X server (the test suite runs everything else offscreen), with settings and a state
    # folder of its own, so no user's settings or autosave are touched, and no other test's
    # autosave is offered for recovery.
    QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work \
        XDG_STATE_HOME=$work/state "$@" \
        >"$work/out.log" 2>&1 &
    app=$!
}

x_find_window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# The welcome dialog, once the window is there and its devices are opened. On a machine with no
# audio output the built-in synthesizer, output device 0, cannot open: the device failure box
# comes over the window first, and the program goes on with None.
x_welcome_window() {
    local box welcome
    for _ in $(seq 100); do
        welcome=$(xdotool search --onlyvisible --name "For your information" 2>/dev/null | head -n 1)
        [ -n "$welcome" ] && { echo "$welcome"; return 0; }
        box=$(xdotool search --onlyvisible --name "^Vortiplex$" 2>/dev/null | head -n 1)
        if [ -n "$box" ]; then
            [ -n "${1:-}" ] && import -window root "$1/device-failure.png"
            xdotool windowactivate --sync "$box" key --clearmodifiers Return
        fi
        sleep 0.1
    done
    return 1
}

x_answer_welcome() {
    local welcome
    welcome=$(x_welcome_window "${1:-}") ||
        { echo "FAIL: no welcome dialog"; cat "$work/out.log"; exit 1; }
    xdotool windowactivate --sync "$welcome" key --clearmodifiers Return
}

# The main window's title: "Vortiplex 1.0", with a star while there are unsaved changes, after the
# song's file name and " - " once the song has a file ("beat.Vortiplex* - Vortiplex 1.0"); no other
# window's (the boxes' "Vortiplex", the help's "Vortiplex Help").
x_main_title='(^| - )Vortiplex 1\.0\*?$'

x_main_window() {
    x_find_window "$x_main_title" || { echo "FAIL: no main window" >&2; cat "$work/out.log" >&2; exit 1; }
}

x_title_is() {
    local name
    for _ in $(seq 50); do
        name=$(xdotool getwindowname "$1" 2>/dev/null)
        [ "$name" = "$2" ] && return 0
        sleep 0.1
    done
    echo "the title is '$name', not '$2'"
    return 1
}

x_close_main_discarding() {
    local box
    xdotool windowactivate --sync "$1" key --clearmodifiers alt+F4
    box=$(x_find_window "^Vortiplex$") ||
        { echo "FAIL: no question about the unsaved changes at the close"; exit 1; }
    xdotool windowactivate --sync "$box" key --clearmodifiers alt+d
    x_wait_for_end
}

x_close_main() {
    xdotool windowactivate --sync "$1" key --clearmodifiers alt+F4
    x_wait_for_end
}

# The program ends by itself, with status 0.
x_wait_for_end() {
    for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app" 2>/dev/null &&
        { echo "FAIL: the program did not end when its window was closed"; exit 1; }
    local status
    wait "$app"; status=$?
    app=
    [ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat "$work/out.log"; exit 1; }
}
