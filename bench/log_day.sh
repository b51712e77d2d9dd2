#!/usr/bin/env bash
# A simulated day in a frame log against the same day as a recording of files: the log's size,
# what logging a frame took, and `--render --measure --format csv` over each, in the same run.
#
#   bench/log_day.sh [--build DIR] [--frames N] [--dir DIR]
#
#   --build DIR   the build folder holding src/orvane and bench/orvane_log_day (default: build)
#   --frames N    frames of the day (default 86400: one a second)
#   --dir DIR     where to write them (default: a fresh folder under $TMPDIR, removed after)
#
# Times are the best of three, the files in the page cache.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
frames=86400
dir=
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    -h | --help) sed -n '2,11s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "unknown option: $1 (see --help)" >&2; exit 2 ;;
    esac
done
orvane=$build/src/orvane
for program in "$orvane" "$build/bench/orvane_log_day"; do
    [ -x "$program" ] || { echo "missing $program: build first" >&2; exit 2; }
done
if [ -z "$dir" ]; then
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
fi

made=$("$build/bench/orvane_log_day" "$dir" "$frames")
log_bytes=$(stat -c %s "$dir/day.sqlite")
wal_bytes=$(stat -c %s "$dir/day.sqlite-wal" 2>/dev/null || echo 0)

measured=$dir/time.txt
best_of_three() {
    local best=1e9
    for _ in 1 2 3; do
        /usr/bin/time -o "$measured" -f '%e' "$@" >/dev/null 2>&1
        best=$(python3 -c "print(min($(tail -1 "$measured"), $best))")
    done
    echo "$best"
}
find "$dir/files" -name '*.txt' -print0 | xargs -0 cat >/dev/null
log_rows=$(("$(QT_QPA_PLATFORM=offscreen "$orvane" --render "$dir/day.sqlite" --measure --format csv | wc -l)" - 1))
file_rows=$(("$(QT_QPA_PLATFORM=offscreen "$orvane" --render "$dir/files" --measure --format csv | wc -l)" - 1))
log_s=$(best_of_three "$orvane" --render "$dir/day.sqlite" --measure --format csv)
files_s=$(best_of_three "$orvane" --render "$dir/files" --measure --format csv)
math_s=$(best_of_three "$orvane" --render "$dir/day.sqlite" --measure --format csv --math ch1-ch2)

python3 - "$frames" "$log_bytes" "$wal_bytes" "$log_rows" "$file_rows" "$log_s" "$files_s" "$math_s" "$made" <<'PY'
import sys
frames, log_bytes, wal_bytes, log_rows, file_rows = map(int, sys.argv[1:6])
log_s, files_s, math_s = map(float, sys.argv[6:9])
made = dict(line.split() for line in sys.argv[9].splitlines())
print(f"{frames} frames of the simulated instrument, one a second")
print(f"log:   {log_bytes / 1e6:7.1f} MB ({log_bytes / frames:.0f} bytes a frame; -wal {wal_bytes} bytes), at most 100 MB")
print(f"files: {int(made['files_bytes']) / 1e6:7.1f} MB")
print(f"logging a frame (synced): median {float(made['add_ms_median']):.2f} ms, 99th percentile {float(made['add_ms_p99']):.2f} ms, longest {float(made['add_ms_max']):.2f} ms")
print(f"--render FILES --measure: {files_s:6.2f} s, {file_rows} rows")
print(f"--render LOG --measure:   {log_s:6.2f} s, {log_rows} rows, {files_s / log_s:.1f}x faster (at least 10x)")
print(f"--render LOG --measure --math ch1-ch2 (every frame decoded): {math_s:6.2f} s")
PY
