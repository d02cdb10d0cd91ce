#!/usr/bin/env bash
# An install into a fresh prefix holds every file in its standard place, the documentation in one
# folder named as the package; the desktop entry passes desktop-file-validate; the song file type
# parses and, once the MIME database of the prefix is built, names a song file by its extension
# and by its first bytes; once the desktop database is built, a file manager (through GLib, as
# GNOME's and others' do, and through xdg-mime) takes a .mid for a MIDI file and offers the program
# for it, as for a song.
#
#     CheckInstall.sh BUILD_DIR MIME_PROBE
set -u
build=$1
probe=$2
source "$(dirname "$0")/../e2e/lib/machine.sh"
machine_require desktop-file-validate xmllint update-mime-database update-desktop-database gio xdg-mime
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
expected=(
    bin/vortiplex
    share/applications/vortiplex.desktop
    share/mime/packages/vortiplex.xml
    share/doc/vortiplex/Vortiplex.html
    share/doc/vortiplex/panel.png
    share/metainfo/org.tolvenmarck.vortiplex.metainfo.xml
    share/man/man1/vortiplex.1.gz
    share/doc/vortiplex/copyright
    share/doc/vortiplex/changelog.gz
)
for size in 16 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/vortiplex.png")
done
for f in "${expected[@]}"; do
    [ -s "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/vortiplex" ] || fail "bin/vortiplex is not executable"
[ "$(ls "$prefix/share/doc")" = vortiplex ] ||
    fail "the documentation is in more than one folder: $(ls "$prefix/share/doc")"
for size in 16 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/vortiplex.png"
    # The PNG header's width and height, big-endian at bytes 16 and 20.
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x${size}" ] || fail "the ${size} icon is $dims"
done

desktop-file-validate "$prefix/share/applications/vortiplex.desktop" || fail "desktop entry"
grep -qx 'Exec=vortiplex %f' "$prefix/share/applications/vortiplex.desktop" || fail "Exec line"
xmllint --noout "$prefix/share/mime/packages/vortiplex.xml" || fail "MIME file does not parse"
xmllint --noout "$prefix/share/metainfo/org.tolvenmarck.vortiplex.metainfo.xml" ||
    fail "the AppStream metadata does not parse"
gzip -t "$prefix/share/man/man1/vortiplex.1.gz" || fail "the manual page is not gzip"
# The manual page tells of every option the usage names (written in roff, a dash is "\-"), of the
# exit statuses, the environment and the files.
man_page=$(gzip -dc "$prefix/share/man/man1/vortiplex.1.gz")
for option in $(env -i "$prefix/bin/vortiplex" --help | grep -o -- '--[a-z-]*' | sort -u); do
    grep -qF -- "${option//-/\\-}" <<<"$man_page" || fail "the manual page does not tell of $option"
done
for section in OPTIONS "EXIT STATUS" ENVIRONMENT FILES; do
    grep -qx "\.SH $section" <<<"$man_page" || fail "the manual page has no $section"
done

update-mime-database "$prefix/share/mime" 2>/dev/null || fail "update-mime-database"
songs=$(mktemp -d)
trap 'rm -rf "$prefix" "$songs"' EXIT
printf 'Brannisar 1.0-\0\170\0\0\0' >"$songs/beat.Vortiplex"
cp "$songs/beat.Vortiplex" "$songs/beat.bak"
printf 'Brannisar 1.0-X\170\0\0\0' >"$songs/notasong.bak"
export XDG_DATA_DIRS="$prefix/share:/usr/share"
type=application/x-vortiplex-song
[ "$("$probe" "$songs/beat.Vortiplex")" = "$type $type" ] || fail "a song file is not $type"
[ "$("$probe" "$songs/beat.bak" | cut -d' ' -f2)" = "$type" ] || fail "the magic does not match"
[ "$("$probe" "$songs/notasong.bak" | cut -d' ' -f2)" != "$type" ] ||
    fail "the magic matches without its zero byte"
# What the file manager offers: GLib lists a program only while its Exec is on PATH, and the user's
# own choices (mimeapps.list) are kept out of it.
update-desktop-database "$prefix/share/applications" || fail "update-desktop-database"
printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\4\0\377\57\0' >"$songs/beat.mid"
export PATH="$prefix/bin:$PATH" XDG_CONFIG_HOME="$songs/config" XDG_DATA_HOME="$songs/data"
content=$(gio info -a standard::content-type "$songs/beat.mid" | sed -n 's/.*standard::content-type: //p')
[ "$content" = audio/midi ] || fail "gio takes beat.mid for '$content'"
[ "$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$songs/beat.mid")" = audio/midi ] ||
    fail "xdg-mime does not take beat.mid for audio/midi"
for type in audio/midi audio/x-midi $type; do
    gio mime "$type" | sed -n '/^Registered applications:/,/^[^\t]/p' | grep -qx $'\tvortiplex.desktop' ||
        fail "gio does not offer vortiplex.desktop for $type: $(gio mime "$type")"
done
echo "PASS: every file installed, desktop entry valid, song type by extension and magic," \
    "the program offered for MIDI files and songs"
