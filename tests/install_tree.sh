#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build under a chosen prefix, inside a staging directory, and checks that every
# file lands under the prefix (none at an absolute path of its own), that the tree holds exactly
# the program's files, and that the desktop entry, the metainfo and the icons fit together.
# Usage: install_tree.sh BUILD_DIR SOURCE_DIR SCRATCH_DIR APP_ID VERSION
set -u
build=$1 source=$2 scratch=$3 id=$4 version=$5
prefix=/opt/quorvel-test
root="$scratch/root"
top="$root$prefix"
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

rm -rf "$scratch"
mkdir -p "$scratch"
if ! DESTDIR="$root" cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log"
    echo "FAIL: cmake --install failed"
    exit 1
fi

# Anything installed to an absolute destination appears beside the prefix in the staging root.
outside=$(cd "$root" && find . -mindepth 1 \( -type f -o -type l \) ! -path ".$prefix/*")
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

expected=(
    bin/quorvel-bramoli
    "share/applications/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$id.svg"
    share/man/man1/quorvel-bramoli.1
    share/quorvel-bramoli/guide/index.html
    share/quorvel-bramoli/sample/qingshan.txt
    share/quorvel-bramoli/sample/qingshan-gbk.txt
)
sizes=(16 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for ts in "$source"/translations/*.ts; do
    expected+=("share/quorvel-bramoli/translations/$(basename "$ts" .ts).qm")
done
# Hong Kong reads the traditional translation, installed under its own name too.
expected+=("share/quorvel-bramoli/translations/quorvel-bramoli_zh_HK.qm")
missing_or_extra=$(diff <(printf '%s\n' "${expected[@]}" | sort) \
    <(cd "$top" 2>/dev/null && find . \( -type f -o -type l \) | sed 's|^\./||' | sort))
[ -z "$missing_or_extra" ] || fail "the installed files differ (< missing, > unexpected):
$missing_or_extra"

# Each PNG is the size its folder promises (width and height from the PNG header).
for size in "${sizes[@]}"; do
    png="$top/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$png" ] || continue
    read -r -a header <<<"$(od -An -tu1 -j16 -N8 "$png")"
    width=$((header[2] * 256 + header[3])) height=$((header[6] * 256 + header[7]))
    if [ "$width" != "$size" ] || [ "$height" != "$size" ]; then
        fail "$png is ${width}x${height}"
    fi
done
grep -q '<svg' "$top/share/icons/hicolor/scalable/apps/$id.svg" 2>/dev/null || fail "the scalable icon is no SVG"

desktop="$top/share/applications/$id.desktop"
entry() { sed -n "s/^$1=//p" "$desktop"; }
exec_line=$(entry Exec)
[ "$exec_line" = "quorvel-bramoli %f" ] || fail "Exec is '$exec_line'"
[ -x "$top/bin/${exec_line%% *}" ] || fail "Exec names no installed program"
[ "$(entry Icon)" = "$id" ] || fail "Icon is '$(entry Icon)'"
case ";$(entry MimeType)" in
*";text/plain;"*) ;;
*) fail "MimeType does not list text/plain" ;;
esac

metainfo="$top/share/metainfo/$id.metainfo.xml"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\"" "$metainfo" ||
    fail "the metainfo has no dated release $version"
grep -q "<image>https://[^<]*/reading-light.png</image>" "$metainfo" ||
    fail "the metainfo does not show the README's screenshot"

# The installed program runs from the prefix and reports the same version as the metainfo.
program_version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$top/bin/quorvel-bramoli" --version 2>&1)
[ "$program_version" = "quorvel-bramoli $version" ] || fail "the installed program says '$program_version'"

if command -v appstreamcli >/dev/null; then
    out=$(appstreamcli validate-tree --no-net "$top" 2>&1) || fail "appstreamcli validate-tree: $out"
else
    echo "NOTE: appstreamcli is not installed; the installed tree was not validated as a whole"
fi

[ $status -eq 0 ] && echo "PASS: everything installs under $prefix and fits together"
exit $status
