#!/usr/bin/env bash
# Start-up time, peak resident memory and CPU share of Orvane, run against the simulated
# instrument on a pseudo-terminal as port 1, each figure against its budget.
#
#   bench/measure.sh [--build DIR] [--runs N] [--seconds N] [--offscreen]
#
#   --build DIR   the build folder holding src/orvane and sim/orvane-sim (default: build)
#   --runs N      start-ups to take the median of (default 20)
#   --seconds N   length of each continuous run at 10 ms/div (default 60; 0 skips them): live,
#                 live with the three analysis windows open, live at scale 1.5, the port gone
#   --offscreen   Qt's offscreen platform instead of a private Xvfb display
#
# Start-up is timed from launch until the program ends by itself after the window's first paint
# (ORVANE_QUIT_AFTER_FIRST_FRAME=1), so the figure also holds the tear-down: an upper bound.
# The CPU share is the time the program ran (user and system) over wall time, measured from a few
# seconds after the start so that the start-up does not count. Exits 1 when a budget is missed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
runs=20
seconds=60
platform=xvfb
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --offscreen) platform=offscreen; shift ;;
    -h | --help) sed -n '2,17s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "unknown option: $1 (see --help)" >&2; exit 2 ;;
    esac
done

orvane=$build/src/orvane
sim=$build/sim/orvane-sim
for program in "$orvane" "$sim"; do
    if [ ! -x "$program" ]; then
        echo "missing $program: build first (cmake -B build && cmake --build build)" >&2
        exit 2
    fi
done
if [ ! -x /usr/bin/time ]; then
    echo "needs GNU time as /usr/bin/time (Debian package: time)" >&2
    exit 2
fi
if [ "$platform" = xvfb ] && ! command -v Xvfb >/dev/null; then
    echo "needs Xvfb (Debian package: xvfb), or pass --offscreen" >&2
    exit 2
fi

work=$(mktemp -d /tmp/orvane-measure.XXXXXX)
started=()
cleanup() {
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Microseconds since the epoch, whatever decimal mark the locale uses.
now_us() {
    local t=$EPOCHREALTIME
    echo "${t//[!0-9]/}"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Nanoseconds a process has run so far, all its threads (the scheduler's count: the clock ticks
# of /proc/PID/stat come in 10 ms, too coarse for a share of a few hundredths of a per cent).
cpu_ns() {
    local total=0 ns _
    for f in /proc/"$1"/task/*/schedstat; do
        read -r ns _ <"$f" 2>/dev/null || continue
        total=$((total + ns))
    done
    echo "$total"
}
verdict() { awk -v v="$1" -v b="$2" 'BEGIN { print (v < b) ? "met" : "MISSED" }'; }

# A private configuration, so that port 1 is the simulator for this run only.
export XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME/orvane/ports" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf ' 1 \r\n' >"$work/orvane.txt"

if [ "$platform" = xvfb ]; then
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
    xvfb=$!
    started+=("$xvfb")
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.05
    done
    [ -s "$work/display" ] || { cat "$work/xvfb.err" >&2; echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$(head -n1 "$work/display")
    export QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    where="Xvfb $DISPLAY"
    # The reference beside the program draws on a display of its own, so that the two X
    # servers' shares stay apart.
    if [ -x "$build/bench/orvane_repaint_floor" ]; then
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/floor_display" \
            2>"$work/floor_xvfb.err" &
        floor_xvfb=$!
        started+=("$floor_xvfb")
        for _ in $(seq 100); do
            [ -s "$work/floor_display" ] && break
            sleep 0.05
        done
        floor_display=:$(head -n1 "$work/floor_display")
    fi
else
    export QT_QPA_PLATFORM=offscreen
    where="offscreen"
fi

"$sim" --link "$XDG_CONFIG_HOME/orvane/ports/com1" --log "$work/sim.log" >"$work/sim.out" &
sim_pid=$!
started+=("$sim_pid")
for _ in $(seq 100); do
    [ -s "$work/sim.out" ] && break
    sleep 0.05
done
pty=$(head -n1 "$work/sim.out")
[ -n "$pty" ] || { echo "the simulator did not start" >&2; exit 1; }

cd "$work"
missed=0

# --- start-up and its footprint -----------------------------------------------------------
: >"$work/startup_ms"
: >"$work/startup_kb"
for _ in $(seq "$runs"); do
    t0=$(now_us)
    ORVANE_QUIT_AFTER_FIRST_FRAME=1 /usr/bin/time -f %M -o "$work/rss" "$orvane"
    t1=$(now_us)
    echo $(((t1 - t0) / 1000)) >>"$work/startup_ms"
    cat "$work/rss" >>"$work/startup_kb"
done
startup_ms=$(median <"$work/startup_ms")
startup_mb=$(median <"$work/startup_kb" | awk '{ printf "%.1f", $1 * 1024 / 1e6 }')
peak_mb=$startup_mb
startup_verdict=$(verdict "$startup_ms" 400)
[ "$startup_verdict" = met ] || missed=1
echo "Start-up to the first painted window ($where), median of $runs runs:"
echo "  $startup_ms ms (range $(sort -n "$work/startup_ms" | head -n1) to $(sort -n "$work/startup_ms" | tail -n1) ms)   budget 400 ms: $startup_verdict"
echo "  peak resident memory $startup_mb MB (median)"

# --- --render: a batch of pictures against the same batch as samples -----------------------
# 100 waveform files of the start-up settings, readouts on, each with a frame of its own.
mkdir -p "$work/render/in"
for n in $(seq 100); do
    {
        head -n 53 "$root/tests/fixtures/waveform/startup_no_frame.txt"
        awk -v n="$n" 'BEGIN {
            for (k = 0; k < 512; k++) {
                ch1 = 32768 + int(20000 * sin(6.2831853 * k * (n % 7 + 1) / 512))
                ch2 = 32768 + ((int(k / (16 + n % 5)) % 2) ? 9000 : -9000)
                printf "%04X%04X", ch1, ch2
            }
            printf "\r\n"
        }'
    } >"$work/render/in/w$n.txt"
done
# Written to memory where the machine has it, so that the figures are the program's work and not
# the disk's: every file is synced before it replaces its name.
out_root=$work
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    out_root=$(mktemp -d /dev/shm/orvane-measure.XXXXXX)
    trap 'cleanup; rm -rf "$out_root"' EXIT
fi
render_runs=5
: >"$work/render_png_ms"
: >"$work/render_csv_ms"
for _ in $(seq "$render_runs"); do
    for kind in png csv; do
        rm -rf "$out_root/out"
        t0=$(now_us)
        "$orvane" --render "$work"/render/in/*.txt "--$kind" "$out_root/out" 2>"$work/render.err" ||
            { cat "$work/render.err" >&2; echo "--render --$kind failed" >&2; exit 1; }
        t1=$(now_us)
        echo $(((t1 - t0) / 1000)) >>"$work/render_${kind}_ms"
    done
done
render_png=$(median <"$work/render_png_ms")
render_csv=$(median <"$work/render_csv_ms")
render_ratio=$(awk -v p="$render_png" -v c="$render_csv" 'BEGIN { printf "%.1f", p / c }')
# Against the ratio itself, not its rounding: 4.04 is shown as 4.0 but misses.
render_verdict=$(awk -v p="$render_png" -v c="$render_csv" 'BEGIN { print (p <= 4 * c) ? "met" : "MISSED" }')
[ "$render_verdict" = met ] || missed=1
echo "--render of 100 waveform files, median of $render_runs runs:"
echo "  --png $render_png ms, --csv $render_csv ms: $render_ratio x   budget 4 x: $render_verdict"

# --- the history: resident memory after 1000 frames kept against none --------------------
history_tool=$build/bench/orvane_history_memory
if [ -x "$history_tool" ]; then
    field() { sed -n "s/.* $1=\([0-9]*\).*/\1/p" "$2"; }
    for kept in 1000 0; do
        "$history_tool" --history "$kept" --cycles 1000 >"$work/history_$kept" 2>/dev/null
    done
    grow_kept=$(($(field rss_end_kb "$work/history_1000") - $(field rss_start_kb "$work/history_1000")))
    grow_none=$(($(field rss_end_kb "$work/history_0") - $(field rss_start_kb "$work/history_0")))
    echo "History: resident memory grown over 1000 cycles (frames of the simulator, offscreen):"
    echo "  keeping 1000 frames $(awk -v k="$grow_kept" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }') MB ($(((grow_kept - grow_none) / 1000)) kB a frame); keeping none $(awk -v k="$grow_none" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }') MB"
fi

# --- continuous acquisition at 10 ms/div (the start-up time base) ------------------------
# acquire LABEL live|gone [VAR=VALUE...]: the program with those variables set, measured for
# $seconds from 3 s after its start; with `gone` the simulator vanishes first, as a pulled cable
# does, and the program goes on with its cycle on a port that is gone. Sets `share` and `xshare`
# (the X server's share meanwhile) and prints them. With `floor_windows` set to N, Qt alone
# repainting the screen's box (517 x 413) in N windows once a second (orvane_repaint_floor) is
# measured over the same interval, with its own X server: the part of the share that no program
# repainting that many such boxes avoids, on the machine as it is at that moment. Sets
# `floor_ratio`: the program and its X server over the floor and its X server.
floor=$build/bench/orvane_repaint_floor
floor_windows=0
share_of() { awk -v c="$1" -v t="$2" 'BEGIN { printf "%.3f", 100 * (c / 1e9) / (t / 1e6) }'; }
acquire() {
    local label=$1 mode=$2
    shift 2
    # The analysis windows a run opened are remembered as open and would come back in the next
    # run: each run starts with none remembered.
    rm -f "$XDG_CONFIG_HOME/orvane/orvane.conf"
    env "$@" "$orvane" &
    program=$!
    started=("$program" "${started[@]}")
    # The first request goes out one interval (1 s) after start; by 3 s frames are being drawn.
    sleep 3
    kill -0 "$program" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
    if [ "$mode" = gone ]; then
        kill -USR1 "$sim_pid" 2>/dev/null || true
        # The program notices a hang-up within a quarter of a second.
        sleep 2
    fi
    local reference=
    if [ "$floor_windows" -gt 0 ] && [ -x "$floor" ]; then
        if [ "$platform" = xvfb ]; then
            DISPLAY=$floor_display "$floor" --windows "$floor_windows" --box 517x413 2>/dev/null &
        else
            "$floor" --windows "$floor_windows" --box 517x413 2>/dev/null &
        fi
        reference=$!
        started=("$reference" "${started[@]}")
        sleep 1
    fi
    requests() { grep -c ' 53 S$' "$work/sim.log" || true; }
    f0=$([ -n "$reference" ] && cpu_ns "$reference" || echo 0)
    fx0=$([ -n "$reference" ] && [ "$platform" = xvfb ] && cpu_ns "$floor_xvfb" || echo 0)
    c0=$(cpu_ns "$program")
    x0=$([ "$platform" = xvfb ] && cpu_ns "$xvfb" || echo 0)
    r0=$(requests)
    t0=$(now_us)
    sleep "$seconds"
    c1=$(cpu_ns "$program")
    x1=$([ "$platform" = xvfb ] && cpu_ns "$xvfb" || echo 0)
    r1=$(requests)
    f1=$([ -n "$reference" ] && cpu_ns "$reference" || echo 0)
    fx1=$([ -n "$reference" ] && [ "$platform" = xvfb ] && cpu_ns "$floor_xvfb" || echo 0)
    t1=$(now_us)
    hwm_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$program/status")
    kill "$program" $reference
    wait "$program" $reference 2>/dev/null || true
    # Both were put at the front of the list.
    started=("${started[@]:$([ -n "$reference" ] && echo 2 || echo 1)}")
    # Killed, it leaves its lock on the port behind.
    name=${pty#/dev/}
    lock=/run/lock/LCK..${name//\//_}
    if [ -f "$lock" ] && [ "$(head -n1 "$lock" 2>/dev/null)" = "$program" ]; then
        rm -f "$lock"
    fi
    share=$(share_of $((c1 - c0)) $((t1 - t0)))
    xshare=$(share_of $((x1 - x0)) $((t1 - t0)))
    run_mb=$(awk -v k="$hwm_kb" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }')
    peak_mb=$(awk -v a="$peak_mb" -v b="$run_mb" 'BEGIN { print (a > b) ? a : b }')
    echo "$label ($where), $seconds s:"
    if [ "$mode" = live ]; then
        echo "  $((r1 - r0)) frames requested; CPU $(((c1 - c0) / 1000000)) ms in $(((t1 - t0) / 1000)) ms"
    else
        echo "  CPU $(((c1 - c0) / 1000000)) ms in $(((t1 - t0) / 1000)) ms"
    fi
    [ "$platform" = xvfb ] && echo "  (the X server drew for it another $xshare % of one core)"
    if [ -n "$reference" ]; then
        local windows="$floor_windows windows"
        [ "$floor_windows" -eq 1 ] && windows="one window"
        local fshare fxshare
        fshare=$(share_of $((f1 - f0)) $((t1 - t0)))
        fxshare=$(share_of $((fx1 - fx0)) $((t1 - t0)))
        echo "  meanwhile Qt alone, repainting the screen's box (517 x 413) in $windows once a" \
            "second and doing nothing else: $fshare % of one core"
        [ "$platform" = xvfb ] && echo "  (its own X server drew for it another $fxshare %)"
        floor_ratio=$(awk -v p=$((c1 - c0 + x1 - x0)) -v f=$((f1 - f0 + fx1 - fx0)) \
            'BEGIN { printf "%.2f", (f > 0) ? p / f : 0 }')
        echo "  the program and its X server: ${floor_ratio}x Qt's floor and its X server"
    fi
    echo "  peak resident memory $run_mb MB"
}
# check FIGURE BUDGET TEXT: one budget's row, the figure beside it.
check() {
    local v
    v=$(verdict "$1" "$2")
    [ "$v" = met ] || missed=1
    echo "  $3: $v"
}
if [ "$seconds" -gt 0 ]; then
    floor_windows=1
    acquire "Continuous acquisition at 10 ms/div against the paced simulator" live
    live=$share
    check "$share" 1 "CPU share $share % of one core   budget 1 %"
    check "$share" 0.1001 "CPU share $share % of one core   budget 0.10 %"
    check "$floor_ratio" 1.5001 "with the X server ${floor_ratio}x Qt's floor for one box   budget 1.5x"
    floor_windows=4
    acquire "The same with the measurement, spectrum and XY windows open" live \
        ORVANE_OPEN_FRAME_WINDOWS=1
    floor_windows=0
    check "$floor_ratio" 2.0001 "with the X server ${floor_ratio}x Qt's floor for four boxes   budget 2x"
    acquire "The same without the windows at scale 1.5 (QT_SCALE_FACTOR=1.5)" live \
        QT_SCALE_FACTOR=1.5
    ratio=$(awk -v a="$share" -v b="$live" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')
    check "$ratio" 1.3001 "CPU share $share % of one core, ${ratio}x scale 1   budget 1.3x"
    acquire "The port gone (the simulator vanished after 3 s), the cycle running on" gone
    check "$share" 0.0301 "CPU share $share % of one core   budget 0.03 %"
fi

peak_verdict=$(verdict "$peak_mb" 80)
[ "$peak_verdict" = met ] || missed=1
echo "Peak resident memory: $peak_mb MB   budget 80 MB: $peak_verdict"
exit $missed
