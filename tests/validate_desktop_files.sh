#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the desktop file or the AppStream metainfo with the validator that desktops and software
# centres use; any error or warning fails. Skips, saying so, when the validator is not installed.
# Usage: validate_desktop_files.sh desktop FILE | appstream FILE
set -u
kind=$1 file=$2

case "$kind" in
desktop)
    tool=desktop-file-validate package=desktop-file-utils
    command=(desktop-file-validate "$file")
    ;;
appstream)
    tool=appstreamcli package=appstream
    command=(appstreamcli validate --no-net --pedantic "$file")
    ;;
*)
    echo "usage: validate_desktop_files.sh desktop|appstream FILE" >&2
    exit 2
    ;;
esac
if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian package $package)"
    exit 0
fi

out=$("${command[@]}" 2>&1)
rc=$?
[ -z "$out" ] || printf '%s\n' "$out"
# desktop-file-validate says "error:" or "warning:" (and "hint:" for advice); appstreamcli starts
# its lines with E:, W:, I: (information) or P: (pedantic).
if [ $rc -ne 0 ] || printf '%s\n' "$out" | grep -Eq '^(E|W): |: (error|warning): '; then
    echo "FAIL: $tool reports problems in $file"
    exit 1
fi
echo "PASS: $tool accepts $file"
