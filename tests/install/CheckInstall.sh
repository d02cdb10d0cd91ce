#!/usr/bin/env bash
# An install into a fresh prefix holds every file in its standard place; the desktop entry passes
# desktop-file-validate; the song file type parses and, once the MIME database of the prefix is
# built, names a song file by its extension and by its first bytes.
#
#     CheckInstall.sh BUILD_DIR MIME_PROBE
set -u
build=$1
probe=$2
source "$(dirname "$0")/../e2e/lib/machine.sh"
machine_require desktop-file-validate xmllint update-mime-database
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
expected=(
    bin/vortiplex
    share/applications/vortiplex.desktop
    share/mime/packages/vortiplex.xml
    share/doc/Vortiplex/Vortiplex.html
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
echo "PASS: every file installed, desktop entry valid, song type by extension and magic"
