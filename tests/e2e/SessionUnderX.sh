#!/usr/bin/env bash
# End to end: the real program in a session manager's session, under a real X server (Xvfb) with a
# window manager (openbox) and on a private JACK server (dummy driver), driven by the tests' stand-in
# session server (tests/session/NsmStandIn.py, NSM over UDP) as a session manager drives it:
#
#   The program announces itself; the open makes the session's folder; its JACK client has the
#   client id for its name, and the title names the session's song. A change (a bar more, the tempo
#   up, from the keyboard) stars the title and is told to the server; the save writes the song and
#   the settings into the session's folder with no question, and the star goes. The session hides
#   and shows the window, the close box hides it, and the session's quit (SIGTERM) ends the program
#   with status 0; the user's own settings are untouched.
#   Started again in the session, the window stays hidden as it was left, the song is the one
#   saved, and shown, the title names it with no star. With the server gone the program goes on;
#   ended, its unsaved change is in the autosave in the session's folder.
#
# Skips (exit 77) where Xvfb, openbox, xdotool, jackd, the JACK tools or Python's liblo are missing,
# and fails on CI (lib/machine.sh).
#
#     SessionUnderX.sh PROGRAM PYTHON STAND_IN [SCREENSHOT_DIR]
set -u
program=$1
python=$2
stand_in=$3
shots=${4:-}
here=$(dirname "$0")
. "$here/lib/machine.sh"
. "$here/lib/x-session.sh"
. "$here/lib/jack-slot.sh"
machine_require Xvfb openbox xdotool jackd jack_lsp jack_wait
"$python" -c "import liblo" 2>/dev/null || machine_lacks python3-liblo "$python has no liblo"
[ -n "$shots" ] && { machine_require import; mkdir -p "$shots"; }
shoot() { [ -n "$shots" ] && import -window root "$shots/$1.png"; }
fail() { echo "FAIL: $*"; echo "--- the server heard:"; cat "$work/nsm.log" 2>/dev/null
    echo "--- the program said:"; cat "$work/out.log" 2>/dev/null; exit 1; }
stop_session() {
    [ -n "${server:-}" ] && kill "$server" 2>/dev/null
    jack_stop
}
x_extra_cleanup=stop_session

x_start
jack_start 256
# The server on two pipes: commands in, what it hears out.
mkfifo "$work/to-server" "$work/from-server"
"$python" "$stand_in" <"$work/to-server" >"$work/from-server" 2>"$work/server.log" &
server=$!
exec {to_server}>"$work/to-server" {from_server}<"$work/from-server"
read -r -t 10 -u "$from_server" line || fail "the stand-in server did not start"
url=${line#url$'\t'}
tell() { printf '%s\n' "$1" >&"$to_server"; }
# Waits for a message the server hears that matches the pattern (grep -E), at most 10 s; each one
# is logged.
heard() {
    local deadline=$((SECONDS + 10))
    while [ "$SECONDS" -lt "$deadline" ]; do
        read -r -t 1 -u "$from_server" line || continue
        echo "$line" >>"$work/nsm.log"
        printf '%s\n' "$line" | grep -qE "$1" && return 0
    done
    fail "the server did not hear '$1'"
}
title_is() { x_title_is "$main" "$1" >"$work/title" || fail "$(cat "$work/title")"; }
# Whether the main window is on screen, waited for up to 5 s.
shown_is() {
    local now
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name "$x_main_title" >/dev/null 2>&1 && now=yes || now=no
        [ "$now" = "$1" ] && return 0
        sleep 0.1
    done
    fail "the main window shown: $now, not $1"
}
# The program ends by itself with status 0.
ended_cleanly() {
    for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app" 2>/dev/null && fail "the program did not end on SIGTERM"
    local status
    wait "$app"; status=$?
    app=
    [ "$status" -eq 0 ] || fail "exit status $status"
}
# A song file's tempo and its first loop's bars: its bytes 15 to 18 and 31 to 34.
song_of() {
    "$python" -c 'import struct,sys; b=open(sys.argv[1],"rb").read(); print(*struct.unpack_from("<i", b, 15), *struct.unpack_from("<i", b, 31))' "$1"
}

session="$work/sessions/gig/Vortiplex.nABCD"
# The user's own settings, the welcome text switched off: a new session starts from them.
conf="$work/config/Tolvenmarck/Vortiplex.conf"
mkdir -p "${conf%/*}"
printf '[One-shot%%20information]\n1=1\n' >"$conf"
cp "$conf" "$work/user.conf"
export NSM_URL=$url

# The first run: the session's folder made, the window shown.
x_run "$program"
heard $'^/nsm/server/announce\tVortiplex\t:dirty:optional-gui:\t'
tell $'open\t'"$session"$'\tVortiplex\tVortiplex.nABCD'
heard $'^/reply\t/nsm/client/open\t'
main=$(x_main_window) || fail "no main window"
title_is "song.Vortiplex - Vortiplex 1.0"
jack_lsp >"$work/ports" 2>/dev/null
grep -qx "Vortiplex.nABCD:MIDI out" "$work/ports" ||
    fail "no JACK client named for the client id: $(cat "$work/ports")"
shoot session-opened

xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+Right plus
heard '^/nsm/client/is_dirty$'
title_is "song.Vortiplex* - Vortiplex 1.0"
tell save
heard $'^/reply\t/nsm/client/save\tSaved\\.$'
heard '^/nsm/client/is_clean$'
title_is "song.Vortiplex - Vortiplex 1.0"
[ "$(song_of "$session/song.Vortiplex")" = "121 2" ] ||
    fail "the song saved is not the one changed: $(song_of "$session/song.Vortiplex")"
grep -q "^Tempo=121$" "$session/Vortiplex.conf" || fail "no settings in the session's folder"
shoot session-saved

tell hide
heard '^/nsm/client/gui_is_hidden$'
shown_is no
tell show
heard '^/nsm/client/gui_is_shown$'
shown_is yes
main=$(x_main_window) || fail "no main window after show"
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
heard '^/nsm/client/gui_is_hidden$'
shown_is no
kill -0 "$app" 2>/dev/null || fail "the close box ended the program"
kill -TERM "$app"
ended_cleanly
cmp -s "$conf" "$work/user.conf" || fail "the user's own settings changed: $(cat "$conf")"

# The second run: hidden as it was left, the song as saved.
x_run "$program"
heard $'^/nsm/server/announce\t'
tell $'open\t'"$session"$'\tVortiplex\tVortiplex.nABCD'
heard $'^/reply\t/nsm/client/open\t'
# A save answered: the window is there, and has stayed hidden.
tell save
heard $'^/reply\t/nsm/client/save\tSaved\\.$'
shown_is no
[ "$(song_of "$session/song.Vortiplex")" = "121 2" ] ||
    fail "the song was not read back: saved again as $(song_of "$session/song.Vortiplex")"
tell show
heard '^/nsm/client/gui_is_shown$'
main=$(x_main_window) || fail "no main window after show"
title_is "song.Vortiplex - Vortiplex 1.0"
shoot session-reopened

# The server goes away; the program goes on, and its unsaved work outlives it.
tell quit
wait "$server"
server=
xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+Right
title_is "song.Vortiplex* - Vortiplex 1.0"
kill -TERM "$app"
ended_cleanly
[ "$(song_of "$session/autosave.Vortiplex" 2>/dev/null)" = "121 3" ] ||
    fail "the unsaved change is not in the session's autosave"
echo "PASS: opened, saved, hidden, shown and ended in the session; started again as it was left"
