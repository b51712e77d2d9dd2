#!/usr/bin/env bash
# A batch of many waveform files through one `--render --measure --format csv`, against `cat`
# of the same files (the floor any reader of them pays) and against one file's run (the memory
# the batch must stay near), all in the same run.
#
#   bench/render_batch.sh [--build DIR] [--files N] [--dir DIR]
#
#   --build DIR   the build folder holding src/orvane (default: build)
#   --files N     how many files (default 100000)
#   --dir DIR     where to make them (default: a fresh folder under $TMPDIR, removed after)
#
# The files are a recording's: 4.4 KB each, named by their arrival time, their CH1 phase moving
# from file to file. Times are the best of three, once the files are in the page cache.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
files=100000
dir=
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --files) files=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    -h | --help) sed -n '2,13s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "unknown option: $1 (see --help)" >&2; exit 2 ;;
    esac
done
orvane=$build/src/orvane
[ -x "$orvane" ] || { echo "missing $orvane: build first" >&2; exit 2; }
if [ -z "$dir" ]; then
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
fi
mkdir -p "$dir/run"

python3 - "$dir/run" "$files" <<'PY'
import math, os, sys
folder, n = sys.argv[1], int(sys.argv[2])
head = ['9', 'I', 'b', 'V', 'w', '>', '  300', '  300'] + ['False'] * 34 + \
       [' 1 V', ' 0.02 ', ' 1 V', ' 0.02 ', '10 mS', ' 2E-04 ', '40', '300', '20', '420', 'True']
head[8 + 1] = 'True'      # ALT
head[8 + 26] = 'True'     # 10 ms/div
frames = []
for phase in range(50):
    frames.append(''.join('%04X%04X' % (int(32768 + 16000 * math.sin(2 * math.pi * (k + phase) / 50.9)),
                                        40000 if (k + phase) % 50 < 15 else 25000) for k in range(512)))
start = 1798761600  # 2027-01-01 00:00:00 UTC, one frame a second
import time
for i in range(n):
    t = time.gmtime(start + i)
    name = time.strftime('%Y%m%d-%H%M%S', t) + '.000.txt'
    with open(os.path.join(folder, name), 'w', newline='') as f:
        f.write('\r\n'.join(head + [frames[i % 50]]) + '\r\n')
PY
first=$dir/run/20270101-000000.000.txt

measured=$dir/time.txt
best_of_three() { # prints the best wall time in seconds of the command given
    local best=1e9
    for _ in 1 2 3; do
        /usr/bin/time -o "$measured" -f '%e' "$@" >/dev/null 2>&1
        best=$(python3 -c "print(min($(tail -1 "$measured"), $best))")
    done
    echo "$best"
}
peak_kb() {
    /usr/bin/time -o "$measured" -f '%M' "$@" >/dev/null 2>&1
    tail -1 "$measured"
}

# Warm the page cache, then count what the batch wrote.
find "$dir/run" -name '*.txt' -print0 | xargs -0 cat >/dev/null
table=$dir/table.csv
QT_QPA_PLATFORM=offscreen "$orvane" --render "$dir/run" --measure --format csv >"$table"
headers=$(grep -c '^file,' "$table" || true)
rows=$(($(wc -l <"$table") - headers))

cat_s=$(best_of_three sh -c "find '$dir/run' -name '*.txt' -print0 | sort -z | xargs -0 cat")
batch_s=$(best_of_three "$orvane" --render "$dir/run" --measure --format csv)
list_s=$(best_of_three sh -c "find '$dir/run' -name '*.txt' -print0 | sort -z | '$orvane' --render --files-from - -0 --measure --format csv")
one_kb=$(peak_kb "$orvane" --render "$first" --measure --format csv)
batch_kb=$(peak_kb "$orvane" --render "$dir/run" --measure --format csv)
# The list from a file on standard input, so that the figure is orvane's, not find's.
find "$dir/run" -name '*.txt' -print0 | sort -z >"$dir/list"
list_kb=$(peak_kb sh -c "exec '$orvane' --render --files-from - -0 --measure --format csv <'$dir/list'")

python3 - "$files" "$headers" "$rows" "$cat_s" "$batch_s" "$list_s" "$one_kb" "$batch_kb" "$list_kb" <<'PY'
import sys
n, headers, rows = map(int, sys.argv[1:4])
cat_s, batch_s, list_s = map(float, sys.argv[4:7])
one_kb, batch_kb, list_kb = map(int, sys.argv[7:10])
print(f"{n} files: {headers} header, {rows} rows")
print(f"cat of the files:          {cat_s:6.2f} s  {n / cat_s:8.0f} files/s")
print(f"--render FOLDER --measure: {batch_s:6.2f} s  {n / batch_s:8.0f} files/s  {batch_s / cat_s:.2f}x cat's time (at most 2x)")
print(f"--files-from - -0:         {list_s:6.2f} s  {n / list_s:8.0f} files/s  {list_s / cat_s:.2f}x cat's time")
print(f"peak memory, one file:     {one_kb / 1024:6.1f} MB")
print(f"peak memory, the folder:   {batch_kb / 1024:6.1f} MB  {batch_kb / one_kb:.2f}x one file's (at most 1.5x)")
print(f"peak memory, the list:     {list_kb / 1024:6.1f} MB  {list_kb / one_kb:.2f}x one file's")
PY
