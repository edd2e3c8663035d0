#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a copy of the source tree (the build writes beside debian/ and in
# the parent folder), unpacks it into a scratch root and checks what a user's system would get:
# the installed files, the launcher for text/plain, dependencies this system can meet, and a
# program that answers --version and, on an X display, starts and opens a book. Installs nothing.
# Skips, saying so, without dpkg-buildpackage or the build dependencies.
# Usage: debian_package.sh SOURCE_DIR SCRATCH_DIR SMOKE_SCRIPT APP_ID [QT_PLATFORM_PLUGIN_DIR]
set -u
source=$1 scratch=$2 smoke=$3 id=$4 platforms=${5:-}
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

if ! command -v dpkg-buildpackage >/dev/null || ! command -v dh >/dev/null; then
    echo "SKIP: dpkg-buildpackage or debhelper is not installed (Debian packages dpkg-dev, debhelper)"
    exit 0
fi
if ! unmet=$(cd "$source" && dpkg-checkbuilddeps 2>&1); then
    echo "SKIP: $unmet"
    exit 0
fi

rm -rf "$scratch"
mkdir -p "$scratch/src"
# The files of the working tree (untracked ones too) without build folders; a plain copy
# without git.
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # shellcheck disable=SC2016 # the inner shell expands $f
    (cd "$source" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' _ |
        tar --null -T - -cf -) | tar -xf - -C "$scratch/src"
else
    tar -C "$source" --exclude='./build*' --exclude=./.git --exclude='./obj-*' -cf - . |
        tar -xf - -C "$scratch/src"
fi

version=$(cd "$scratch/src" && dpkg-parsechangelog -S Version)
jobs=$(nproc)
export DEB_BUILD_OPTIONS="parallel=$jobs nocheck"
if ! (cd "$scratch/src" && dpkg-buildpackage -us -uc -b) >"$scratch/build.log" 2>&1; then
    tail -n 60 "$scratch/build.log"
    echo "FAIL: dpkg-buildpackage failed; the whole log is $scratch/build.log"
    exit 1
fi
deb=$(find "$scratch" -maxdepth 1 -name "quorvel-bramoli_${version}_*.deb" | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no quorvel-bramoli_${version}_*.deb was built"; exit 1; }
echo "built $(basename "$deb")"

[ "$(dpkg-deb -f "$deb" Package)" = quorvel-bramoli ] || fail "the package is not named quorvel-bramoli"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package version is not $version"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
expected=(
    usr/bin/quorvel-bramoli
    "usr/share/applications/$id.desktop"
    "usr/share/metainfo/$id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$id.svg"
    usr/share/man/man1/quorvel-bramoli.1.gz
    usr/share/doc/quorvel-bramoli/copyright
    usr/share/doc/quorvel-bramoli/changelog.Debian.gz
    usr/share/lintian/overrides/quorvel-bramoli
    usr/share/quorvel-bramoli/guide/index.html
    usr/share/quorvel-bramoli/sample/qingshan.txt
    usr/share/quorvel-bramoli/sample/qingshan-gbk.txt
)
for size in 16 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for ts in "$source"/translations/*.ts; do
    expected+=("usr/share/quorvel-bramoli/translations/$(basename "$ts" .ts).qm")
done
# Hong Kong reads the traditional translation, installed under its own name too.
expected+=("usr/share/quorvel-bramoli/translations/quorvel-bramoli_zh_HK.qm")
difference=$(diff <(printf '%s\n' "${expected[@]}" | sort) \
    <(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort))
[ -z "$difference" ] || fail "the package's files differ (< missing, > unexpected):
$difference"

desktop="$root/usr/share/applications/$id.desktop"
grep -q '^MimeType=\(.*;\)\?text/plain;' "$desktop" || fail "the launcher does not list text/plain"
grep -q '^Exec=quorvel-bramoli %f$' "$desktop" || fail "the launcher does not pass a file"

# DTK's platform plugin and style draw the window's title bar with its buttons; the reader runs
# without them, on plain X with Qt's own style, so they are recommended rather than required.
case ", $(dpkg-deb -f "$deb" Recommends)," in
*", dde-qt5integration,"*) ;;
*) fail "the package does not recommend dde-qt5integration (DTK's platform plugin and style)" ;;
esac

# Every dependency is met on this system (a simulation: nothing is installed).
if command -v apt-get >/dev/null; then
    if ! plan=$(apt-get -s -o Debug::NoLocking=1 install --reinstall "$deb" 2>&1) ||
        ! printf '%s\n' "$plan" | grep -q '^Inst quorvel-bramoli '; then
        printf '%s\n' "$plan"
        fail "apt-get cannot install the package here"
    fi
fi

program="$root/usr/bin/quorvel-bramoli"
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version 2>&1)
[ "$answer" = "quorvel-bramoli ${version%-*}" ] || fail "the packaged program says '$answer'"
if [ -n "${DISPLAY:-}" ]; then
    "$smoke" "$program" "$root/usr/share/quorvel-bramoli/sample/qingshan.txt" "$scratch/smoke" \
        "$platforms" ||
        fail "the packaged program did not start"
else
    echo "NOTE: no X display; the packaged program was not started"
fi

if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" || fail "lintian reports errors"
fi

[ $status -eq 0 ] && echo "PASS: $(basename "$deb") builds and holds the program"
exit $status
