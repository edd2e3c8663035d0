#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the libFuzzer targets of a fuzz build folder (cmake -DQB_FUZZ=ON with clang), each for
# SECONDS, from the seeds in fuzz/corpus/<target>/; what the run adds goes to a working corpus
# in BUILD_DIR/fuzz/corpus/<target>/, never into the sources. A failed check or a sanitizer
# report stops the target, leaves its input in BUILD_DIR/fuzz/findings/<target>/ and fails the
# run. Prints each target's executions and new inputs.
# Usage: tools/run-fuzz.sh BUILD_DIR SECONDS [TARGET...]
set -uo pipefail
if [ $# -lt 2 ]; then
    echo "usage: tools/run-fuzz.sh BUILD_DIR SECONDS [TARGET...]" >&2
    exit 2
fi
build=$(cd "$1" && pwd) seconds=$2
shift 2
top=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_toc_item fuzz_paging fuzz_settings fuzz_rulepaging)

# The toolkit's own allocations that outlive main are not ours to report.
export LSAN_OPTIONS="suppressions=$top/tools/sanitizers/lsan.supp:print_suppressions=0"
# A small quarantine, no fill of new memory and short allocation stacks: the targets make and
# drop many buffers every run, and these keep a run from spending its time in fresh pages and
# stack walks (a report still shows the whole stack of the fault itself).
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:quarantine_size_mb=16:max_malloc_fill_size=0:malloc_context_size=8"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

status=0
for target in "${targets[@]}"; do
    program="$build/fuzz/$target"
    work="$build/fuzz/corpus/$target"
    findings="$build/fuzz/findings/$target"
    log="$build/fuzz/$target.log"
    mkdir -p "$work" "$findings"
    echo "== $target for ${seconds}s"
    if "$program" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$work" "$top/fuzz/corpus/$target" >"$log" 2>&1; then
        grep -E 'stat::number_of_executed_units|stat::new_units_added' "$log" | sed "s/^/$target /"
    else
        echo "FAIL: $target found a failing input (in $findings):"
        tail -n 80 "$log"
        status=1
    fi
done
exit $status
