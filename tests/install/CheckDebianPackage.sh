#!/usr/bin/env bash
# The Debian package made from the build, installed into this machine as a user would and removed
# again: lintian finds no error or warning in it, its AppStream metadata validates, apt installs
# it, `vortiplex --help` runs from PATH, its documentation is in one folder named as the package,
# the desktop's application and MIME databases know the program, the song type and a MIDI file
# (as a file manager asks them, through GLib and xdg-mime), and once it is purged every file it brought, and the databases'
# entries, are gone.
#
#     CheckDebianPackage.sh BUILD_DIR MIME_PROBE
#
# It changes the machine, so it runs as root only, one at a time on a machine (a lock file), and
# refuses a machine where a vortiplex package or any file of the package is there already: it
# would overwrite a program it did not put there and remove it at the end. On a developer's
# machine such a refusal is a skip with the reason; on CI, where the package has no business
# being there, it fails.
set -u
build=$1
probe=$2
source "$(dirname "$0")/../e2e/lib/machine.sh"
fail() { echo "FAIL: $*"; exit 1; }
refuse() { machine_refuse "$1"; }
started=$SECONDS

machine_require dpkg-deb dpkg-shlibdeps lintian appstreamcli cpack apt-get flock gio xdg-mime
[ "$(id -u)" -eq 0 ] || refuse "installing a package into the machine needs root"

# Another build tree's run of this test would install and remove the same package under it.
exec {lock_fd}>>/tmp/vortiplex-package-test.lock
flock -w 600 "$lock_fd" || fail "another run of this test holds /tmp/vortiplex-package-test.lock"

package=vortiplex
song_type=application/x-vortiplex-song
metainfo=/usr/share/metainfo/org.tolvenmarck.vortiplex.metainfo.xml
work=$(mktemp -d)
installed=""
cleanup() {
    [ -n "$installed" ] && apt-get purge -y -qq "$package" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

# The package, made as the README says.
(cd "$work" && cpack --config "$build/CPackConfig.cmake" >cpack.log 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/${package}_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -s "${debs[0]}" ] || fail "cpack made no single ${package}_*.deb"
deb=${debs[0]}
version=$(dpkg-deb --field "$deb" Version)
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "${package}_${version}_${arch}.deb" ] ||
    fail "$(basename "$deb") is not named ${package}_${version}_${arch}.deb"

# Every warning lintian gives is a fault here; the informational tags are printed, not judged.
lintian --fail-on error,warning --display-info "$deb" 2>&1 | grep -v 'root privileges'
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reports an error or a warning"

# What is on the machine before: the package must not be, nor any of its files.
status=$(dpkg-query --show --showformat='${db:Status-Status}' "$package" 2>/dev/null)
[ -z "$status" ] || [ "$status" = not-installed ] ||
    refuse "a $package package is on this machine ($status); remove it to run this test"
# The package's entries, folders ending in a slash.
mapfile -t entries < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' | grep -v '^/$')
paths=("${entries[@]%/}")
# A folder that is there already is shared with other packages and stays; anything else the
# package holds must be new, and is gone again at the end.
new_paths=()
for entry in "${entries[@]}"; do
    p=${entry%/}
    if [ "$entry" != "$p" ] && [ -d "$p" ] && [ ! -L "$p" ]; then
        continue
    elif [ -e "$p" ] || [ -L "$p" ]; then
        refuse "$p is on this machine already, from no package of the test"
    fi
    new_paths+=("$p")
done
existing=$(command -v vortiplex) && refuse "a vortiplex is on PATH already: $existing"
grep -q vortiplex /usr/share/applications/mimeinfo.cache 2>/dev/null &&
    refuse "the desktop database names vortiplex already"

# Nothing but the package itself may come with it: a dependency apt would fetch now would stay
# behind at the end.
others=$(apt-get install -s "$deb" 2>/dev/null | awk '$1 == "Inst" && $2 != "'"$package"'" {print $2}')
[ -z "$others" ] || refuse "apt would install more than $package: $(echo $others)"

export DEBIAN_FRONTEND=noninteractive
installed=yes
(cd "$work" && apt-get install -y -qq -o DPkg::Lock::Timeout=120 "./$(basename "$deb")") \
    >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install"; }
[ "$(dpkg-query --show --showformat='${db:Status-Status}' "$package")" = installed ] ||
    fail "dpkg does not have $package installed"

# The files dpkg knows for it are the package's, every one in place.
diff <(dpkg -L "$package" | grep -v '^/\.$' | sort -u) <(printf '%s\n' "${paths[@]}" | sort -u) ||
    fail "dpkg -L does not list the package's files"
for p in "${paths[@]}"; do
    [ -e "$p" ] || fail "$p is not installed"
done

[ "$(command -v vortiplex)" = /usr/bin/vortiplex ] || fail "vortiplex from PATH is not /usr/bin/vortiplex"
help=$(vortiplex --help) || fail "vortiplex --help ended with a failure"
grep -q '^Usage: vortiplex' <<<"$help" || fail "vortiplex --help printed: $help"

# One documentation folder, the package's own.
docs=$(printf '%s\n' "${paths[@]}" | grep '^/usr/share/doc/' | grep -v '^/usr/share/doc/vortiplex\(/\|$\)')
[ -z "$docs" ] || fail "documentation outside /usr/share/doc/vortiplex/: $docs"

# The package's triggers rebuilt the databases: the desktop's list of programs by MIME type, and
# shared-mime-info's types, which name a song by its extension and by its first bytes.
grep -Eq "^$song_type=(.*;)?vortiplex\.desktop(;|$)" /usr/share/applications/mimeinfo.cache ||
    fail "the desktop database gives no vortiplex.desktop for $song_type"
[ -s "/usr/share/mime/${song_type}.xml" ] || fail "the MIME database has no $song_type"
grep -qx "$song_type" /usr/share/mime/types || fail "$song_type is not in the MIME database's types"
printf 'Brannisar 1.0-\0\170\0\0\0' >"$work/beat.Vortiplex"
[ "$(XDG_DATA_DIRS=/usr/share "$probe" "$work/beat.Vortiplex")" = "$song_type $song_type" ] ||
    fail "the system's MIME database does not name a song $song_type"
# A .mid from the file manager: a MIDI file, with the program among those it offers to open it
# with (the user's own choices kept out).
printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\4\0\377\57\0' >"$work/beat.mid"
desktop_env=(env XDG_DATA_DIRS=/usr/share XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data")
[ "$("${desktop_env[@]}" XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$work/beat.mid")" = audio/midi ] ||
    fail "xdg-mime does not take beat.mid for audio/midi"
for type in audio/midi audio/x-midi "$song_type"; do
    "${desktop_env[@]}" gio mime "$type" | sed -n '/^Registered applications:/,/^[^\t]/p' |
        grep -qx $'\tvortiplex.desktop' || fail "gio does not offer vortiplex.desktop for $type"
done

# The software centres' metadata: valid (without the network: the screenshot is published with
# the release, not reached from here), of this version, and its screenshot the size it says.
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "the metainfo's newest release is $newest, the package's $version"
shot=$(grep -o 'screenshots/[^<]*' "$metainfo" | cut -d/ -f2)
shot_file="$build/packaging/$shot"
[ -s "$shot_file" ] || fail "the build drew no screenshot $shot"
size=$(grep -o '<image type="source" width="[0-9]*" height="[0-9]*"' "$metainfo" |
    sed 's/.*width="\([0-9]*\)" height="\([0-9]*\)"/\1x\2/')
# The PNG header's width and height, big-endian at bytes 16 and 20.
dims=$(od -An -tu1 -j16 -N8 "$shot_file" | awk '{print $3*256+$4 "x" $7*256+$8}')
[ "$dims" = "$size" ] || fail "the screenshot is $dims, the metainfo says $size"

(apt-get purge -y -qq -o DPkg::Lock::Timeout=120 "$package") >"$work/purge.log" 2>&1 ||
    { cat "$work/purge.log"; fail "apt-get purge"; }
installed=""
status=$(dpkg-query --show --showformat='${db:Status-Status}' "$package" 2>/dev/null)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "$package is still known to dpkg: $status"
compgen -G "/var/lib/dpkg/info/$package.*" >/dev/null && fail "dpkg keeps $package's scripts or lists"
for p in "${new_paths[@]}"; do
    { [ -e "$p" ] || [ -L "$p" ]; } && fail "$p is left behind"
done
grep -q vortiplex /usr/share/applications/mimeinfo.cache 2>/dev/null &&
    fail "the desktop database still names vortiplex"
[ -e "/usr/share/mime/${song_type}.xml" ] && fail "the MIME database still has $song_type"
command -v vortiplex >/dev/null && fail "a vortiplex is still on PATH"
echo "PASS: $(basename "$deb") made, clean under lintian, installed, known, purged without a trace" \
    "in $((SECONDS - started)) s"
