# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the tests that start the real program on an X display: the reader's windows as a
# window manager would see them, and waits with a deadline. Needs xdotool and xwininfo.
#
# Under DTK's platform plugin (dde-qt5integration) each window of the reader is a frame window
# that holds the window Qt draws in, and both carry the reader's process id; a message box may
# stand alone. So windows are counted, focused and closed by their outermost window (the one a
# window manager manages), and clicked in through the inner one, whose coordinates are the
# widgets' own whatever border or shadow the frame adds.

# Qt's option that starts the reader on the platform QB_QT_PLATFORM names, when it names one
# (the sanitizer build's tests set it; tests/CMakeLists.txt says why): the reader would choose
# DTK's platform plugin over QT_QPA_PLATFORM.
# shellcheck disable=SC2034 # used by the tests that source this file
platform_options=()
if [ -n "${QB_QT_PLATFORM:-}" ]; then
    platform_options=(-platform "$QB_QT_PLATFORM")
fi

# The window ids of the reader's visible windows that no other of its windows holds, one a line.
reader_windows() { # PID
    local all window parent
    all=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null) || return 0
    for window in $all; do
        parent=$(xwininfo -children -id "$window" 2>/dev/null |
            sed -n 's/^ *Parent window id: \(0x[0-9a-fA-F]*\).*/\1/p')
        [ -n "$parent" ] && printf '%s\n' "$all" | grep -qx "$((parent))" && continue
        printf '%s\n' "$window"
    done
}

# The window that a frame of the reader's holds (the one Qt draws the widgets in), or the window
# itself when it has no frame.
content_window() { # PID WINDOW
    local all child
    all=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null)
    for child in $(xwininfo -children -id "$2" 2>/dev/null | sed -n 's/^ *\(0x[0-9a-fA-F]*\) .*/\1/p'); do
        if printf '%s\n' "$all" | grep -qx "$((child))"; then
            echo "$((child))"
            return
        fi
    done
    echo "$2"
}

# Whether the window is a frame that holds another window of the reader's.
framed() { # PID WINDOW
    [ "$(content_window "$1" "$2")" != "$2" ]
}

# Runs the command every tenth of a second until it succeeds (status 0) or SECONDS have passed
# (status 1).
wait_until() { # SECONDS COMMAND...
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# Whether the reader shows exactly COUNT outermost windows.
shows_windows() { # PID COUNT
    [ "$(reader_windows "$1" | wc -l)" -eq "$2" ]
}

# Whether the clock has passed the second that a history key (yyyyMMddhhmmss) names: an opening
# after that is keyed apart from it.
second_passed() { # KEY
    [ "$(date +%Y%m%d%H%M%S)" -gt "$1" ]
}
