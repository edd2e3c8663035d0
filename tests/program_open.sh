#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program started as a file manager's "Open with" starts it: with book files as its
# arguments, in an empty scratch profile. Each existing file is imported and the last one opens;
# a missing file leaves nothing stored.
# Usage: program_open.sh PROGRAM SAMPLE_BOOK SCRATCH_DIR
set -u
program=$1 book=$2 scratch=$3
# shellcheck source=tests/program_windows.sh
. "$(dirname "$0")/program_windows.sh"

if [ -z "${DISPLAY:-}" ]; then
    echo "SKIP: no X display (the quick start runs the tests under a virtual X server)"
    exit 0
fi
for tool in xdotool xwininfo; do
    if ! command -v $tool >/dev/null; then
        echo "SKIP: $tool is not installed (bash tools/quickstart.sh test installs it)"
        exit 0
    fi
done

rm -rf "$scratch"
mkdir -p "$scratch/config" "$scratch/cache" "$scratch/home" "$scratch/books"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
conf="$scratch/config/quorvel/quorvel-bramoli.conf"
cp "$book" "$scratch/books/first.txt"
cp "$book" "$scratch/books/second book.txt"

pid=""
stop() { [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; pid=""; }
trap stop EXIT
# Waits until the settings file holds the line, or about 30 seconds have passed.
wait_for_line() {
    for _ in $(seq 1 150); do
        grep -qxF -- "$1" "$conf" 2>/dev/null && return 0
        sleep 0.2
    done
    return 1
}
status=0
fail() { echo "FAIL: $*"; [ -f "$conf" ] && cat "$conf"; status=1; }

# Two files, the second named with a space: both in the library, the second one open.
(cd "$scratch/books" && exec "$program" "${platform_options[@]}" first.txt "second book.txt") >"$scratch/out.txt" 2>&1 &
pid=$!
wait_for_line "CurrentBook=second book" || fail "the last file was not opened"
grep -qxF "first=$scratch/books/first.txt" "$conf" || fail "first.txt is not in the library"
grep -qxF "second%20book=$scratch/books/second book.txt" "$conf" ||
    fail "second book.txt is not in the library"
stop

# A missing file: the program runs, says so in a box beside its window, and stores nothing. The
# box is shown once the file has been dealt with, so what is stored by then is all there is.
rm -rf "$scratch/config"
"$program" "${platform_options[@]}" "$scratch/books/missing.txt" >"$scratch/out.txt" 2>&1 &
pid=$!
window_and_box() { shows_windows "$pid" 2 || ! kill -0 "$pid" 2>/dev/null; }
wait_until 30 window_and_box
if ! kill -0 "$pid" 2>/dev/null; then
    fail "the program did not keep running after a missing file"
elif ! shows_windows "$pid" 2; then
    fail "no window and box came up for a missing file (windows: $(reader_windows "$pid" | wc -l))"
fi
stop
if [ -f "$conf" ] && grep -q -e missing -e CurrentBook "$conf"; then
    fail "a missing file left settings behind"
fi

[ $status -eq 0 ] && echo "PASS: files given to the program are imported and the last one opens"
exit $status
