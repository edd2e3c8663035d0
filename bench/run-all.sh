#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark and prints, for each target, the figures and the ratio against the
# baseline measured in the same run. Builds nothing itself.
#
#   bash bench/run-all.sh [BUILD_DIR] [--smoke] [--realtime] [--runs N] [FILE...]
#
# BUILD_DIR defaults to build/; configure it with -DCMAKE_BUILD_TYPE=Release for figures worth
# quoting. Without files, four 200 MB novels (UTF-8 and GBK, LF and CRLF) are generated into a
# temporary directory, removed at the end; start-up and page turns use the first file, the search
# benchmark all of them. Start-up is timed on the X display, or on a virtual one (xvfb-run) when
# there is none.
# --smoke runs everything once on tiny generated books (the test suite does this).
# --realtime runs the processes timed for paging and start-up under SCHED_FIFO where allowed,
# so that other work on a shared machine does not stretch them (each runs under a second).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
smoke=0
realtime=0
runs=""
files=()
if [ $# -gt 0 ] && [ -d "$1" ]; then
    build=$(cd "$1" && pwd)
    shift
fi
while [ $# -gt 0 ]; do
    case "$1" in
    --smoke) smoke=1 ;;
    --realtime) realtime=1 ;;
    --runs)
        runs=${2:?--runs needs a number}
        shift
        ;;
    -h | --help)
        sed -n '3,15p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    -*)
        echo "run-all.sh: unknown option $1" >&2
        exit 2
        ;;
    *) files+=("$(cd "$(dirname "$1")" && pwd)/$(basename "$1")") ;;
    esac
    shift
done

bin="$build/bench"
for program in bench_gennovel bench_paging bench_startup bench_import bench_view bench_pageturn bench_pageframe bench_scriptturn bench_search bench_rules bench_epub bench_cleaning; do
    if [ ! -x "$bin/$program" ]; then
        echo "run-all.sh: $bin/$program is missing: build $build first" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The programs keep their own scratch profiles too; this covers anything they start.
# A temporary folder of their own as well: the reader's single-instance lock lives there.
for d in home config cache data runtime tmp; do
    mkdir -p "$work/$d"
done
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
export TMPDIR="$work/tmp"

flags=()
[ "$smoke" -eq 1 ] && flags+=(--smoke)
paging_flags=("${flags[@]}")
view_flags=("${flags[@]}")
search_flags=("${flags[@]}")
startup_flags=("${flags[@]}")
if [ "$realtime" -eq 1 ]; then
    paging_flags+=(--realtime)
    startup_flags+=(--realtime)
fi
if [ -n "$runs" ] && [ "$smoke" -eq 0 ]; then
    paging_flags+=(--runs "$runs")
    view_flags+=(--runs "$runs")
    search_flags+=(--runs "$runs")
fi

echo "Quorvel Bramoli benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'),"\
    "$(free -h | awk '/^Mem:/ {print $2}') memory"
echo "build: $build ($(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null))," \
    "commit $(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo unknown)"
echo "grep: $(grep --version | head -1), locale ${LC_ALL:-${LANG:-C}}"
echo

if [ ${#files[@]} -eq 0 ]; then
    size=200
    [ "$smoke" -eq 1 ] && size=0.1
    mkdir -p "$work/novels"
    echo "Generating the novels ($size MB each) into $work/novels"
    seed=1
    for variant in utf8-lf utf8-crlf gbk-lf gbk-crlf; do
        options=(--size "$size" --seed "$seed")
        case "$variant" in gbk-*) options+=(--gbk) ;; esac
        case "$variant" in *-crlf) options+=(--crlf) ;; esac
        "$bin/bench_gennovel" "$work/novels/$variant.txt" "${options[@]}"
        files+=("$work/novels/$variant.txt")
        seed=$((seed + 1))
    done
    echo
fi

status=0
"$bin/bench_paging" "${paging_flags[@]}" "${files[@]}" || status=1
echo
# The first window is timed as a user sees it: mapped on an X display.
startup=("$bin/bench_startup" "${startup_flags[@]}" "${files[0]}")
if [ -n "${DISPLAY:-}" ]; then
    "${startup[@]}" || status=1
elif command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x800x24 -noreset" "${startup[@]}" || status=1
else
    echo "(no X display and no xvfb-run: start-up timed on the offscreen platform)"
    "${startup[@]}" || status=1
fi
echo
"$bin/bench_import" "${flags[@]}" || status=1
echo
"$bin/bench_pageturn" "${flags[@]}" "${files[0]}" || status=1
echo
# Page turns to the first frame, on a book of its own with pages of 2 KB to 2 MB.
"$bin/bench_pageframe" "${flags[@]}" || status=1
echo
"$bin/bench_scriptturn" "${flags[@]}" "${files[0]}" || status=1
echo
"$bin/bench_view" "${view_flags[@]}" || status=1
echo
"$bin/bench_cleaning" "${flags[@]}" || status=1
echo
"$bin/bench_search" "${search_flags[@]}" "${files[@]}" || status=1
echo
# Paging by the other chapter rules, against the standard rule on the same (UTF-8) novel.
"$bin/bench_rules" "${search_flags[@]}" "${files[0]}" || status=1
echo
# The export of the UTF-8 and the GBK novel (the first and the third generated).
epub_files=("${files[0]}")
[ ${#files[@]} -ge 3 ] && epub_files+=("${files[2]}")
"$bin/bench_epub" "${flags[@]}" "${epub_files[@]}" || status=1
exit $status
