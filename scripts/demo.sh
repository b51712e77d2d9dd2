#!/usr/bin/env bash
# Installs what is missing, builds, and starts Orvane against the simulated instrument, so that
# live traces show without any hardware. Closing the window ends both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"

work=$(mktemp -d /tmp/orvane-demo.XXXXXX)
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/orvane/ports"
# Port 1 is the simulator for this run only; the user's own port links stay untouched.
"$root/build/sim/orvane-sim" --link "$XDG_CONFIG_HOME/orvane/ports/com1" >"$work/sim.out" &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do
    [ -L "$XDG_CONFIG_HOME/orvane/ports/com1" ] && break
    sleep 0.1
done
printf ' 1 \r\n' >"$work/orvane.txt"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting a virtual one (Xvfb :99); the window is not visible." >&2
    Xvfb :99 -screen 0 1024x768x24 >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $sim $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
    export DISPLAY=:99
    sleep 1
fi
cd "$work"
"$root/build/orvane"
