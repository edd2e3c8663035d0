#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Everything a fresh Debian 12 machine needs, then one of:
#   bash tools/quickstart.sh run    build and start the reader
#   bash tools/quickstart.sh test   build and run the whole test suite, then again built with
#                                   AddressSanitizer and UndefinedBehaviorSanitizer, then run
#                                   each fuzz target for a minute (QB_FUZZ_SECONDS)
# Without a display, "run" starts the reader under a virtual X server with the sample novel in a
# scratch profile, saves build/screenshot.png and exits; on a desktop it starts the reader with
# the user's own profile.
set -euo pipefail

mode=${1:-}
case "$mode" in
run | test) ;;
*)
    echo "usage: bash tools/quickstart.sh run|test" >&2
    exit 2
    ;;
esac

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"

# The third line is DTK's platform plugin and style (dde-qt5integration, which libdtkwidget5 only
# recommends): without it the window runs on plain X in Qt's own style, with no buttons in its
# title bar. The fifth line serves the tests of the desktop files and of the Debian package, the
# sixth the fuzz build (clang with libFuzzer) and the tests that drive the real window (xdotool and
# xwininfo, and X's library for the tool that sends a window manager's close request). The seventh
# builds the heading and cleaning rules' expressions, the EPUB export, the sync's secret store and
# the reading statistics' chart; the last serves their tests and benchmarks: the EPUB validator,
# zip as the export's yardstick, a WebDAV server and a keyring of the tests' own, and a font
# family with light, bold and oblique faces, so that the page tests can tell which face is drawn.
packages=(build-essential cmake pkg-config
    qtbase5-dev qttools5-dev qttools5-dev-tools
    libdtkwidget-dev libdtkgui-dev libdtkcore-dev libopencc-dev libopencc-data dde-qt5integration
    xvfb xauth fonts-wqy-microhei clang-format qttranslations5-l10n
    appstream desktop-file-utils debhelper
    clang-14 libclang-rt-14-dev llvm-14 xdotool x11-utils libx11-dev
    libpcre2-dev libzip-dev qtkeychain-qt5-dev libqt5charts5-dev
    epubcheck zip rclone gnome-keyring dbus-daemon fonts-dejavu-core fonts-dejavu-extra)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)
if [ "$mode" = test ]; then
    # Widget tests run on the offscreen platform; the virtual X server is for the tests that
    # start the real program, which insists on X. Every stage runs; any failure fails the whole.
    status=0
    run_tests() { # BUILD_DIR [ctest options]
        (cd "$1" && shift && xvfb-run -a -s "-screen 0 1280x800x24 -noreset" \
            ctest --output-on-failure -j "$jobs" "$@") || status=1
    }
    cmake -S "$top" -B "$build" -DQB_WERROR=ON
    cmake --build "$build" -j "$jobs"
    run_tests "$build"

    # QB_SANITIZERS=0 stops here, for a quicker run by hand; CI runs every stage.
    if [ "${QB_SANITIZERS:-1}" = 0 ]; then
        [ $status -eq 0 ] && echo "quickstart: every stage passed" || echo "quickstart: a stage failed"
        exit $status
    fi

    # The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer; the Debian
    # package builds its own program, so it is left to the build above.
    sanitize="$top/build-sanitize"
    cmake -S "$top" -B "$sanitize" -DQB_WERROR=ON -DQB_SANITIZE=ON -DQB_BUILD_BENCH=OFF
    cmake --build "$sanitize" -j "$jobs"
    run_tests "$sanitize" -LE package

    # The fuzz targets, a bounded time each (bash tools/run-fuzz.sh build-fuzz SECONDS for more).
    fuzz="$top/build-fuzz"
    cmake -S "$top" -B "$fuzz" -DCMAKE_CXX_COMPILER=clang++-14 -DQB_FUZZ=ON -DQB_WERROR=ON \
        -DQB_BUILD_TESTS=OFF -DQB_BUILD_BENCH=OFF
    cmake --build "$fuzz" --target fuzzers -j "$jobs"
    bash "$top/tools/run-fuzz.sh" "$fuzz" "${QB_FUZZ_SECONDS:-60}" || status=1

    [ $status -eq 0 ] && echo "quickstart: every stage passed" || echo "quickstart: a stage failed"
    exit $status
fi

cmake -S "$top" -B "$build"
cmake --build "$build" -j "$jobs"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$build/src/quorvel-bramoli"
fi

# No display: a scratch profile that holds the sample novel, a virtual screen and a screenshot.
profile="$build/demo-profile"
rm -rf "$profile"
mkdir -p "$profile/config/quorvel" "$profile/cache" "$profile/home"
cat >"$profile/config/quorvel/quorvel-bramoli.conf" <<CONF
[Library]
qingshan=$top/data/sample/qingshan.txt

[Reading]
CurrentBook=qingshan

[Window]
ToolbarState=1
CONF
export HOME="$profile/home" XDG_CONFIG_HOME="$profile/config" XDG_CACHE_HOME="$profile/cache"
# The picture is taken once the window is on the screen and has opened the book (its opening is
# in the history), or after half a minute without.
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" bash -c '
    "$1/src/quorvel-bramoli" &
    reader=$!
    for _ in $(seq 1 300); do
        kill -0 $reader 2>/dev/null || break
        if [ -n "$(xdotool search --onlyvisible --pid $reader 2>/dev/null)" ] &&
            grep -qE "^[0-9]{14}=qingshan$" "$2"; then
            break
        fi
        sleep 0.1
    done
    if ! kill -0 $reader 2>/dev/null; then
        echo "quickstart: the reader ended before its window could be seen" >&2
        exit 1
    fi
    "$1/tools/quorvel-screenshot" "$1/screenshot.png"
    kill $reader
    wait $reader 2>/dev/null || true
' _ "$build" "$profile/config/quorvel/quorvel-bramoli.conf"
echo "The reader ran under a virtual X server; its window is in $build/screenshot.png"
