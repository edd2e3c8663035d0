#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Everything a fresh Debian 12 machine needs, then one of:
#   bash tools/quickstart.sh run    build and start the reader
#   bash tools/quickstart.sh test   build and run the whole test suite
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

# The last line serves the tests of the desktop files and of the Debian package.
packages=(build-essential cmake pkg-config
    qtbase5-dev qttools5-dev qttools5-dev-tools
    libdtkwidget-dev libdtkgui-dev libdtkcore-dev libopencc-dev libopencc-data
    xvfb xauth fonts-wqy-microhei clang-format qttranslations5-l10n
    appstream desktop-file-utils debhelper)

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
    cmake -S "$top" -B "$build" -DQB_WERROR=ON
else
    cmake -S "$top" -B "$build"
fi
cmake --build "$build" -j "$jobs"

if [ "$mode" = test ]; then
    # Widget tests run on the offscreen platform; the virtual X server is for the tests that
    # start the real program, which insists on X.
    cd "$build"
    exec xvfb-run -a -s "-screen 0 1280x800x24 -noreset" ctest --output-on-failure -j "$jobs"
fi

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
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" bash -c '
    "$1/src/quorvel-bramoli" &
    reader=$!
    sleep 5
    "$1/tools/quorvel-screenshot" "$1/screenshot.png"
    kill $reader
    wait $reader 2>/dev/null || true
' _ "$build"
echo "The reader ran under a virtual X server; its window is in $build/screenshot.png"
