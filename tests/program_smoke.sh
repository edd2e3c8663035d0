#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program twice on the X display (it insists on X) with a scratch profile that
# holds one book, and checks that both instances come up, open the book and keep running.
# Usage: program_smoke.sh PROGRAM SAMPLE_BOOK SCRATCH_DIR
set -u
program=$1 book=$2 scratch=$3

if [ -z "${DISPLAY:-}" ]; then
    echo "SKIP: no X display (the quick start runs the tests under a virtual X server)"
    exit 0
fi

rm -rf "$scratch"
mkdir -p "$scratch/config/quorvel" "$scratch/cache" "$scratch/home"
conf="$scratch/config/quorvel/quorvel-bramoli.conf"
printf '[Library]\nsmokebook=%s\n\n[Reading]\nCurrentBook=smokebook\n' "$book" >"$conf"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"

opened() { grep -c '=smokebook$' "$conf"; }
wait_for() { # count of lines naming the book: CurrentBook plus one history entry per opening
    for _ in $(seq 1 150); do
        [ "$(opened)" -ge "$1" ] && return 0
        sleep 0.2
    done
    return 1
}
first="" second=""
cleanup() { kill $first $second 2>/dev/null; wait $first $second 2>/dev/null; }
trap cleanup EXIT

"$program" >"$scratch/out1.txt" 2>"$scratch/err1.txt" &
first=$!
wait_for 2
sleep 1.1 # history keys are timestamps to the second
"$program" >"$scratch/out2.txt" 2>"$scratch/err2.txt" &
second=$!
wait_for 3
status=0
if [ "$(opened)" -lt 3 ]; then
    echo "FAIL: the instances did not both open the current book"; cat "$conf"; status=1
fi
for pid in "$first" "$second"; do
    kill -0 "$pid" 2>/dev/null || { echo "FAIL: instance $pid is not running"; status=1; }
done
if [ -s "$scratch/out1.txt" ]; then
    echo "FAIL: the program wrote to standard output"; cat "$scratch/out1.txt"; status=1
fi
[ $status -eq 0 ] && echo "PASS: two instances started and opened the current book"
exit $status
