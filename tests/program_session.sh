#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on the X display, used as a person would: it starts with a profile that holds
# a book at a stored page and a book whose file is gone, takes page keys from the keyboard and
# clicks in its library, and is closed by a close request as a window manager sends it.
# Afterwards the settings hold the page reached, the history entries and the window's keys,
# every value the profile had is still there, the log has the session's records and nothing
# reached standard output or error.
# Usage: program_session.sh PROGRAM CLOSE_TOOL SAMPLE_BOOK SCRATCH_DIR
set -u
program=$1 close_tool=$2 book=$3 scratch=$4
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
log="$scratch/cache/quorvel/quorvel-bramoli/program.log"
cat >"$conf" <<CONF
[Library]
sessionbook=$book
gone=$scratch/gone.txt

[Reading]
CurrentBook=sessionbook
sessionbook=1
gone=4
FontSize=13

[History]
20200930123456=gone

[Bookmark]
gone_第二章_4=20200930123456

[Shotcuts]
nextpage=Right
CONF
mkdir -p -m 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" \
    XDG_RUNTIME_DIR="$scratch/runtime"

status=0
fail() {
    echo "FAIL: $*"
    status=1
}
reader=""
cleanup() { [ -n "$reader" ] && kill "$reader" 2>/dev/null; }
trap cleanup EXIT

# The reader: every message goes to its log, none to the terminal.
"$program" "${platform_options[@]}" >"$scratch/out.txt" 2>"$scratch/err.txt" &
reader=$!

# The main window: focused, closed and told apart from a box by its outermost window, clicked in
# through the window it holds (see program_windows.sh).
running() { kill -0 "$reader" 2>/dev/null; }
one_window() { shows_windows "$reader" 1 || ! running; }
wait_until 30 one_window
window=$(reader_windows "$reader")
if ! running || [ -z "$window" ]; then
    fail "the reader's window did not appear"
    cat "$scratch/err.txt"
    exit 1
fi
content=$(content_window "$reader" "$window")

# The position stored for the book, as the settings file holds it.
position() { sed -n 's/^sessionbook=\([0-9]*\)$/\1/p' "$conf" | tail -n 1; }
wait_for_position() {
    for _ in $(seq 1 100); do
        [ "$(position)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# The window has opened its book when the opening is in the history; keys typed before that,
# or while the pointer is elsewhere on a server without a window manager, may reach nothing.
opened_book() { grep -qE '^[0-9]{14}=sessionbook$' "$conf"; }
wait_until 30 opened_book || fail "the reader did not open its current book"
# The pointer over the window and the input focus on it, each waited for by xdotool.
focus_window() {
    xdotool mousemove --sync --window "$content" 500 300
    xdotool windowfocus --sync "$window"
}

# Keys typed on the keyboard into the focused window: three pages on, one back. A first key
# that reached nothing in ten seconds (the position is still the stored one) is typed again.
focus_window
xdotool key Right
if ! wait_for_position 2 && [ "$(position)" = 1 ]; then
    focus_window
    xdotool key Right
    wait_for_position 2
fi
[ "$(position)" = 2 ] || fail "Right did not move to page 3 (stored: $(position))"
xdotool key Right Right Left
wait_for_position 3 || fail "Right, Right, Left did not end on page 4 (stored: $(position))"

# A click on the first row of the library (the title bar is 50 pixels high, each row 30) opens
# the book whose file is gone: the reader says so in a box of its own and logs it.
current() { sed -n 's/^CurrentBook=//p' "$conf"; }
wait_for_current() {
    for _ in $(seq 1 50); do
        [ "$(current)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
# The reader's other windows: the main window's frame and the window it holds are one window.
others() { reader_windows "$reader" | grep -vx "$window"; }
has_box() { [ -n "$(others)" ]; }
no_box() { [ -z "$(others)" ]; }
xdotool mousemove --window "$content" 100 65 click 1
wait_for_current gone || fail "a click on the first row did not open the missing book"
if wait_until 5 has_box; then
    box=$(others | head -n 1)
    xdotool windowfocus --sync "$box"
    xdotool key Return
    wait_until 5 no_box || fail "Return did not close the box"
else
    fail "no box said that the file was not found"
fi

# History entries are keyed by the second of the opening, so an opening within the same second
# would replace the missing book's entry: wait for that entry, then for the next second.
last_gone() { sed -n 's/^\([0-9]\{14\}\)=gone$/\1/p' "$conf" | sort | tail -n 1; }
gone_opened() { [ "$(grep -cE '^[0-9]{14}=gone$' "$conf")" -ge 2 ]; }
wait_until 5 gone_opened
wait_until 5 second_passed "$(last_gone)"

# Back to the book by its row: it opens where it was left, and reading goes on.
xdotool mousemove --window "$content" 100 95 click 1
wait_for_current sessionbook || fail "a click on the second row did not open the book"
focus_window
xdotool key Right
wait_for_position 4 || fail "the book did not open at its page, or Right did not move on"

# Closed as a window manager closes it: the program stores its window and ends by itself.
"$close_tool" "$window" || fail "the close request could not be sent"
for _ in $(seq 1 100); do
    kill -0 "$reader" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$reader" 2>/dev/null; then
    fail "the reader did not end after the close request"
else
    wait "$reader"
    code=$?
    [ "$code" -eq 0 ] || fail "the reader ended with status $code"
fi
reader=""

for key in Width Height State SidebarState SidebarWidth ToolbarState StatusbarState; do
    grep -q "^$key=[0-9]*$" "$conf" || fail "the window key $key was not stored"
done
[ "$(position)" = 4 ] || fail "the page reached is not stored (stored: $(position))"
# Every opening is a history entry; the old one stays.
grep -q '^20200930123456=gone$' "$conf" || fail "the old history entry is gone"
[ "$(grep -cE '^[0-9]{14}=sessionbook$' "$conf")" -ge 1 ] || fail "no history entry for the book"
[ "$(grep -cE '^[0-9]{14}=gone$' "$conf")" -ge 2 ] || fail "no history entry for the missing book"
for kept in '^gone=4$' '^FontSize=13$' '^nextpage=Right$' '=20200930123456$'; do
    grep -q "$kept" "$conf" || fail "the profile lost the value $kept"
done
if ! grep -q "^Debug: .*Can not find book .*gone.*$scratch/gone.txt" "$log" 2>/dev/null; then
    fail "the log has no record of the missing book"; cat "$log"
fi
if [ -s "$scratch/out.txt" ] || [ -s "$scratch/err.txt" ]; then
    fail "the reader wrote to the terminal"; cat "$scratch/out.txt" "$scratch/err.txt"
fi
[ $status -eq 0 ] && echo "PASS: a session from start to close stored what the user did"
[ $status -eq 0 ] || cat "$conf"
exit $status
