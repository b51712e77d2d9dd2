#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given), with any further arguments to cmake.
# ORVANE_WERROR=ON or OFF in the environment sets whether warnings are errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
shift || true
cmake -S "$root" -B "$dir" -G Ninja ${ORVANE_WERROR:+"-DORVANE_WERROR=$ORVANE_WERROR"} "$@" >/dev/null
cmake --build "$dir" -j"${ORVANE_JOBS:-$(nproc)}"
