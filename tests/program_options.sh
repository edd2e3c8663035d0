#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "--version" and "--help" answer on the terminal and exit, with no display at all: the program
# must not try to reach an X server for them.
# Usage: program_options.sh PROGRAM VERSION
set -u
program=$1 version=$2
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
status=0
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

out=$("$program" --version 2>"$errors")
rc=$?
err=$(cat "$errors")
if [ $rc -ne 0 ] || [ "$out" != "quorvel-bramoli $version" ] || [ -n "$err" ]; then
    echo "FAIL: --version exited $rc, printed '$out', errors '$err'"
    status=1
fi
# -v is the short form.
[ "$("$program" -v 2>/dev/null)" = "quorvel-bramoli $version" ] || { echo "FAIL: -v"; status=1; }

out=$("$program" --help 2>"$errors")
rc=$?
err=$(cat "$errors")
first=$(printf '%s\n' "$out" | head -n 1)
case "$first" in
"Usage: "*"quorvel-bramoli [options] [file]") ;;
*)
    echo "FAIL: --help begins with '$first'"
    status=1
    ;;
esac
for option in --help --version; do
    printf '%s\n' "$out" | grep -q -e "$option" || { echo "FAIL: --help does not list $option"; status=1; }
done
if [ $rc -ne 0 ] || [ -n "$err" ]; then
    echo "FAIL: --help exited $rc with errors '$err'"
    status=1
fi
[ $status -eq 0 ] && echo "PASS: --version and --help answer without a display"
exit $status
