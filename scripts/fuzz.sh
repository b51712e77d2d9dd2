#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for SECONDS (default 30), all at
# once, each from its seed corpus in fuzz/corpus/<target>. Exits non-zero when any target finds
# a crash, a hang, a leak or a broken check; the input that did it is kept in the build folder.
#
#   scripts/fuzz.sh            # 30 s each, as CI runs it
#   scripts/fuzz.sh 600        # ten minutes each
#   scripts/fuzz.sh 60 number_text settings_file   # only these
#
# ORVANE_FUZZ_BUILD names the build folder (default build-fuzz/ in the repo); ORVANE_WERROR=ON
# makes warnings errors, as scripts/test.sh does. What a run adds to the corpus stays there, in
# corpus/<target>; the seeds in the repo are never changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(frame_decode number_text settings_file waveform_load scpi_parser)
build=${ORVANE_FUZZ_BUILD:-$root/build-fuzz}

# Frames and waveform files are a few kilobytes; give the mutator room beyond that.
max_len() {
    case $1 in
        frame_decode|waveform_load) echo 16384 ;;
        *) echo 4096 ;;
    esac
}

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANE_FUZZERS=ON -DORVANE_BENCHMARKS=OFF -DORVANE_WERROR="${ORVANE_WERROR:-OFF}" >/dev/null
cmake --build "$build" --target fuzzers -j"${ORVANE_JOBS:-$(nproc)}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp:print_suppressions=0}
# The waveform target writes and syncs three files per input: a disk in memory is faster.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$build/corpus/$t" "$build/findings/$t"
    # -timeout: one input that takes a whole second is a hang for a parser of a few kilobytes.
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$t/" \
        "$build/corpus/$t" "$root/fuzz/corpus/$t" >"$build/fuzz_$t.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then result=ok; else result=FOUND; status=1; fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz_$t.log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/fuzz_$t.log" | tail -1)
    printf '%-14s %-5s %10s runs %8s exec/s\n' "$t" "$result" "${runs:-?}" "${rate:-?}"
    if [ "$result" != ok ]; then
        grep -E 'ERROR|SUMMARY|check failed|runtime error|Test unit written' "$build/fuzz_$t.log" |
            head -20 | sed 's/^/    /'
        echo "    log: $build/fuzz_$t.log"
    fi
done
exit $status
