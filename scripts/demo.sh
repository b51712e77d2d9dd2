#!/usr/bin/env bash
# Installs what is missing, builds, and starts Orvane against the simulated instrument, so that
# live traces show without any hardware. Closing the window ends both.
#
#   scripts/demo.sh           the demo
#   scripts/demo.sh --check   the same demo, ended by the program itself once it has drawn a live
#                             frame with both traces (status 0), or with the reason (status 1)
#
# The working folder, where the file dialog opens and waveforms are saved, is kept:
# ${XDG_DATA_HOME:-~/.local/share}/orvane/demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check=0
case "${1:-}" in
"") ;;
--check) check=1 ;;
-h | --help)
    sed -n '2,10s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
*)
    echo "demo.sh: unknown option '$1' (try --help)" >&2
    exit 2
    ;;
esac

fail() {
    echo "demo.sh: $*" >&2
    exit 1
}

"$root/scripts/install-deps.sh"
# Warnings are errors here too, as in scripts/test.sh (ORVANE_WERROR=OFF relaxes both): the two
# share build/, and different flags would have the tests after a demo rebuild it from scratch.
export ORVANE_WERROR=${ORVANE_WERROR:-ON}
"$root/scripts/build.sh" "$root/build"
program=$root/build/src/orvane
sim_program=$root/build/sim/orvane-sim
[ -x "$program" ] || fail "the build made no program at $program"
[ -x "$sim_program" ] || fail "the build made no simulator at $sim_program"

work=${XDG_DATA_HOME:-$HOME/.local/share}/orvane/demo
mkdir -p "$work" || fail "cannot create the working folder $work"
# The run's own files: sockets, the display number, the simulator's output.
run=$(mktemp -d "${TMPDIR:-/tmp}/orvane-demo.XXXXXX")
# Port 1 is the simulator for this run only; the user's own port links stay untouched.
export XDG_CONFIG_HOME=$run/config
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$run/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
mkdir -p "$XDG_CONFIG_HOME/orvane/ports"

# Everything started here ends with this script, even when it is killed: each child gets
# SIGTERM from the kernel when its parent goes away.
children=()
cleanup() {
    # The last started first: the program before its display and its instrument.
    for ((i = ${#children[@]} - 1; i >= 0; i--)); do
        kill "${children[i]}" 2>/dev/null || true
        wait "${children[i]}" 2>/dev/null || true
    done
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
started=(setpriv --pdeathsig TERM --)

"${started[@]}" "$sim_program" --link "$XDG_CONFIG_HOME/orvane/ports/com1" >"$run/sim.out" 2>"$run/sim.err" &
children+=($!)
pty=
for _ in $(seq 100); do
    pty=$(head -n 1 "$run/sim.out" 2>/dev/null || true)
    [ -n "$pty" ] && break
    kill -0 "${children[-1]}" 2>/dev/null || fail "the simulator ended at start: $(cat "$run/sim.err")"
    sleep 0.05
done
[ -n "$pty" ] || fail "the simulator did not report its pty within 5 s: $(cat "$run/sim.err")"
echo "Simulated instrument on $pty, as port 1 ($XDG_CONFIG_HOME/orvane/ports/com1)"

printf ' 1 \r\n' >"$work/orvane.txt"
echo "Working folder: $work (kept after the demo: waveforms saved there stay)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # Xvfb picks a free display and writes its number once it accepts connections.
    "${started[@]}" Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$run/display" 2>"$run/xvfb.log" &
    children+=($!)
    display=
    for _ in $(seq 200); do
        display=$(head -n 1 "$run/display" 2>/dev/null || true)
        [ -n "$display" ] && break
        kill -0 "${children[-1]}" 2>/dev/null ||
            fail "the virtual display (Xvfb) did not start: $(tail -n 5 "$run/xvfb.log")"
        sleep 0.05
    done
    [ -n "$display" ] || fail "the virtual display (Xvfb) gave no display number within 10 s"
    export DISPLAY=:$display
    echo "No display found: started a virtual one (Xvfb $DISPLAY); the window is not visible."
fi

cd "$work"
[ "$check" -eq 0 ] || export ORVANE_QUIT_AFTER_LIVE_FRAME=20
# In the background and waited for, so that a signal to this script ends the demo at once (bash
# runs its traps only between commands, and a wait is interrupted).
"${started[@]}" "$program" &
children+=($!)
status=0
wait "${children[-1]}" || status=$?
if [ "$check" -eq 1 ]; then
    [ "$status" -eq 0 ] || fail "check failed: the program ended with status $status"
    echo "demo.sh: check passed"
fi
exit "$status"
