#!/usr/bin/env bash
# Start-up time, peak resident memory and CPU share of Orvane, run against the simulated
# instrument on a pseudo-terminal as port 1, each figure against its budget.
#
#   bench/measure.sh [--build DIR] [--reference DIR] [--runs N] [--seconds N] [--offscreen]
#
#   --build DIR   the build folder holding src/orvane and sim/orvane-sim (default: build)
#   --reference DIR  another build folder (of the program before a change, say) whose program
#                 is started beside this one in the start-up and history runs, interleaved
#   --runs N      start-ups to take the median of (default 20)
#   --seconds N   length of each continuous run at 10 ms/div (default 60; 0 skips them): live,
#                 live with the three analysis windows open, live at scale 1.5, the port gone
#   --offscreen   Qt's offscreen platform instead of a private Xvfb display
#
# Start-up is timed from launch until the program ends by itself after the window's first paint
# (ORVANE_QUIT_AFTER_FIRST_FRAME=1), so the figure also holds the tear-down: an upper bound. On
# Xvfb, orvane_startup_watch also sees from outside when the window is mapped and what the program
# holds in memory then, beside Qt alone showing a window of the same size (orvane_bare_window),
# run after run in turn.
# The CPU share is the time the program ran (user and system) over wall time, measured from a few
# seconds after the start so that the start-up does not count. Exits 1 when a budget is missed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
runs=20
reference_build=
seconds=60
platform=xvfb
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --reference) reference_build=$(cd "$2" && pwd); shift 2 ;;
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
# Each run starts the program, then Qt alone (a bare window, then the same with one word in a
# label: the first text drawn loads the machine's fonts, which no window of captions avoids),
# then the reference's program, so that whatever else the machine does falls alike on each.
watch=$build/bench/orvane_startup_watch
bare=$build/bench/orvane_bare_window
watched=0
[ "$platform" = xvfb ] && [ -x "$watch" ] && [ -x "$bare" ] && watched=1
starters=(program)
[ "$watched" -eq 1 ] && starters+=(bare text)
[ -n "$reference_build" ] && starters+=(reference)
for who in "${starters[@]}"; do
    : >"$work/startup_ms_$who"
    : >"$work/startup_kb_$who"
    : >"$work/map_us_$who"
    : >"$work/map_kb_$who"
done
for _ in $(seq "$runs"); do
    for who in "${starters[@]}"; do
        case $who in
        program) started_program=("$orvane") ;;
        bare) started_program=("$bare") ;;
        text) started_program=("$bare" --text) ;;
        reference) started_program=("$reference_build/src/orvane") ;;
        esac
        if [ "$watched" -eq 1 ]; then
            ORVANE_QUIT_AFTER_FIRST_FRAME=1 "$watch" "${started_program[@]}" >"$work/watch"
            field_of() { sed -n "s/.*\\b$1=\\([0-9-]*\\).*/\\1/p" "$work/watch"; }
            echo $(($(field_of exit_us) / 1000)) >>"$work/startup_ms_$who"
            field_of peak_kb >>"$work/startup_kb_$who"
            field_of map_us >>"$work/map_us_$who"
            field_of rss_at_map_kb >>"$work/map_kb_$who"
        else
            t0=$(now_us)
            ORVANE_QUIT_AFTER_FIRST_FRAME=1 /usr/bin/time -f %M -o "$work/rss" "${started_program[@]}"
            t1=$(now_us)
            echo $(((t1 - t0) / 1000)) >>"$work/startup_ms_$who"
            cat "$work/rss" >>"$work/startup_kb_$who"
        fi
    done
done
mb_of() { awk -v k="$1" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }'; }
startup_ms=$(median <"$work/startup_ms_program")
startup_mb=$(mb_of "$(median <"$work/startup_kb_program")")
peak_mb=$startup_mb
startup_verdict=$(verdict "$startup_ms" 400)
[ "$startup_verdict" = met ] || missed=1
echo "Start-up to the first painted window ($where), median of $runs runs:"
echo "  $startup_ms ms (range $(sort -n "$work/startup_ms_program" | head -n1) to $(sort -n "$work/startup_ms_program" | tail -n1) ms)   budget 400 ms: $startup_verdict"
echo "  peak resident memory $startup_mb MB (median)"
if [ "$watched" -eq 1 ]; then
    map_ms() { median <"$work/map_us_$1" | awk '{ printf "%.1f", $1 / 1000 }'; }
    map_mb() { mb_of "$(median <"$work/map_kb_$1")"; }
    row() {
        local v
        v=$(verdict "$1" "$2")
        [ "$v" = met ] || missed=1
        echo "  $3: $v"
    }
    ratio_of() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
    over_of() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.1f", a - b }'; }
    map_ratio=$(ratio_of "$(map_ms program)" "$(map_ms bare)")
    map_over=$(over_of "$(map_mb program)" "$(map_mb bare)")
    echo "Window mapped (seen from outside), median of $runs runs, in turn with Qt alone showing a" \
        "window of its size:"
    echo "  program $(map_ms program) ms, Qt alone $(map_ms bare) ms: ${map_ratio}x"
    echo "  Qt alone with one word in a label $(map_ms text) ms: the program" \
        "$(ratio_of "$(map_ms program)" "$(map_ms text)")x that"
    row "$map_ratio" 1.2001 "mapped ${map_ratio}x Qt alone   budget 1.2x"
    echo "  resident then: program $(map_mb program) MB, Qt alone $(map_mb bare) MB: $map_over MB;" \
        "with one word $(map_mb text) MB: $(over_of "$(map_mb program)" "$(map_mb text)") MB"
    row "$map_over" 6.0001 "resident at the map Qt alone $map_over MB   budget +6 MB"
    if [ -n "$reference_build" ]; then
        echo "  reference ($reference_build): mapped $(map_ms reference) ms," \
            "$(ratio_of "$(map_ms reference)" "$(map_ms bare)")x Qt alone; resident" \
            "$(map_mb reference) MB, $(over_of "$(map_mb reference)" "$(map_mb bare)") MB;" \
            "first paint and end $(median <"$work/startup_ms_reference") ms"
        echo "  program against the reference: mapped" \
            "$(ratio_of "$(map_ms program)" "$(map_ms reference)")x, resident" \
            "$(over_of "$(map_mb program)" "$(map_mb reference)") MB"
    fi
    bare_mb=$(map_mb bare)
fi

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

# --- the history: the real program's resident memory as it keeps 1000 frames -------------
# The program on a simulator of its own that answers at once (port 2), driven from its control
# port: stopped, then one cycle a few milliseconds apart (:SINGle, as SNG), each reading the whole
# reply to the one before, each frame different. Its resident memory is read from outside after
# the first frame and after 1000 more were shown, keeping 1000 frames and keeping none, and the
# same for the reference.
"$sim" --no-pace --link "$XDG_CONFIG_HOME/orvane/ports/com2" >"$work/fast_sim.out" &
started+=("$!")
for _ in $(seq 100); do
    [ -s "$work/fast_sim.out" ] && break
    sleep 0.05
done
rss_kb_of() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
# grow PROGRAM KEPT: sets `grown_kb` (resident memory over 1000 frames) and `shown` (frames).
grow() {
    local program=$1 kept=$2 pid port fd rss0 i
    "$program" --port 2 --listen 127.0.0.1:0 --history "$kept" 2>"$work/listen.err" &
    pid=$!
    started=("$pid" "${started[@]}")
    for _ in $(seq 200); do
        port=$(sed -n 's/.*listening on .* port \([0-9]*\).*/\1/p' "$work/listen.err")
        [ -n "$port" ] && break
        sleep 0.02
    done
    [ -n "$port" ] || { cat "$work/listen.err" >&2; echo "the program did not listen" >&2; exit 1; }
    exec {fd}<>"/dev/tcp/127.0.0.1/$port"
    # One cycle, then the round trip that says it ran; the pause lets the reply come whole. Both
    # lines in one write: a second small one would wait for the first one's delayed ACK.
    local request
    printf -v request ':SINGle\n:FRAMe:COUNt?\n'
    cycle() {
        printf '%s' "$request" >&"$fd"
        read -r -t 5 -u "$fd" shown
        sleep 0.004
    }
    printf ':STOP\n' >&"$fd"
    cycle
    cycle
    rss0=$(rss_kb_of "$pid")
    # Until 1000 more frames were shown: a read that found nothing shows none. On a busy machine
    # the simulator's answer can come in pieces (a pseudo-terminal holds 4095 characters, one
    # short of a frame), and a piece is kept as the text it is, as on any line.
    local shown0=$shown
    for i in $(seq 3000); do
        cycle
        [ $((shown - shown0)) -ge 1000 ] && break
    done
    shown=$((shown - shown0))
    cycles_run=$i
    grown_kb=$(($(rss_kb_of "$pid") - rss0))
    held_kb=$(rss_kb_of "$pid")
    exec {fd}>&-
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    started=("${started[@]:1}")
}
history_line() {
    local label=$1 program=$2 kept_kb none_kb
    grow "$program" 1000
    kept_kb=$grown_kb
    local kept_held=$held_kb kept_shown=$shown kept_cycles=$cycles_run
    grow "$program" 0
    none_kb=$grown_kb
    echo "  $label: keeping 1000 frames $(mb_of "$kept_kb") MB ($(((kept_kb - none_kb) / 1000))" \
        "kB a frame over keeping none, $(mb_of "$none_kb") MB); $(mb_of "$kept_held") MB" \
        "resident in all, $kept_shown new frames shown in $kept_cycles cycles"
    history_mb=$(mb_of $((kept_kb - none_kb)))
}
echo "History: resident memory of the real program grown over 1000 frames (from outside):"
[ -n "$reference_build" ] && history_line reference "$reference_build/src/orvane"
history_line program "$orvane"
check_history=$(verdict "$history_mb" 2.5001)
[ "$check_history" = met ] || missed=1
echo "  1000 kept frames $history_mb MB   budget 2.5 MB: $check_history"
[ -n "${bare_mb:-}" ] && echo "  (Qt alone showing a window of the main window's size holds $bare_mb MB)"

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
