#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program twice on the X display (it insists on X) with a scratch profile that
# holds one book, and checks that both instances come up, open the book and keep running. Given
# the folder of Qt's platform plugins, it checks too that the window is DTK's (drawn in a frame of
# its own) when DTK's platform plugin is in that folder.
# Usage: program_smoke.sh PROGRAM SAMPLE_BOOK SCRATCH_DIR [QT_PLATFORM_PLUGIN_DIR]
set -u
program=$1 book=$2 scratch=$3 platforms=${4:-}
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
mkdir -p "$scratch/config/quorvel" "$scratch/cache" "$scratch/home"
conf="$scratch/config/quorvel/quorvel-bramoli.conf"
printf '[Library]\nsmokebook=%s\n\n[Reading]\nCurrentBook=smokebook\n' "$book" >"$conf"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"

opened() { grep -c '=smokebook$' "$conf"; }
# The count of lines naming the book: CurrentBook plus one history entry per opening.
opened_at_least() { [ "$(opened)" -ge "$1" ]; }
last_opening() { sed -n 's/^\([0-9]\{14\}\)=smokebook$/\1/p' "$conf" | sort | tail -n 1; }
first="" second=""
cleanup() { kill $first $second 2>/dev/null; wait $first $second 2>/dev/null; }
trap cleanup EXIT
status=0

"$program" "${platform_options[@]}" >"$scratch/out1.txt" 2>"$scratch/err1.txt" &
first=$!
wait_until 30 opened_at_least 2
# History keys are timestamps to the second: the second instance opens the book in a later one.
wait_until 5 second_passed "$(last_opening)"
"$program" "${platform_options[@]}" >"$scratch/out2.txt" 2>"$scratch/err2.txt" &
second=$!
wait_until 30 opened_at_least 3
if [ "$(opened)" -lt 3 ]; then
    echo "FAIL: the instances did not both open the current book"; cat "$conf"; status=1
fi
# Each instance shows its window.
for pid in "$first" "$second"; do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: instance $pid is not running"; status=1
    elif ! wait_until 30 shows_windows "$pid" 1; then
        echo "FAIL: instance $pid shows $(reader_windows "$pid" | wc -l) windows, not its one window"
        status=1
    fi
done

# Where DTK's platform plugin (dde-qt5integration's dependency qt5dxcb-plugin) is installed the
# reader must run on it: without it the window has no buttons of its own in its title bar.
if [ -n "${QB_QT_PLATFORM:-}" ]; then
    echo "NOTE: the reader ran on the $QB_QT_PLATFORM platform, as QB_QT_PLATFORM asks"
elif [ -n "$platforms" ] && [ -f "$platforms/libdxcb.so" ]; then
    window=$(reader_windows "$first")
    if [ -n "$window" ] && ! framed "$first" "$window"; then
        echo "FAIL: DTK's platform plugin is installed but the window is not drawn on it"
        status=1
    fi
elif [ -n "$platforms" ]; then
    echo "NOTE: DTK's platform plugin is not in $platforms; the window was not checked for it"
fi
if [ -s "$scratch/out1.txt" ]; then
    echo "FAIL: the program wrote to standard output"; cat "$scratch/out1.txt"; status=1
fi
[ $status -eq 0 ] && echo "PASS: two instances started and opened the current book"
exit $status
