#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given), with any further arguments to cmake.
# ORVANE_WERROR=ON or OFF in the environment sets whether warnings are errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
shift || true
# A folder already configured with another generator (a plain `cmake -B build` makes Makefiles)
# keeps it: CMake refuses to switch generators in place, and wiping the folder would throw away
# the user's build. Only a new folder gets Ninja.
generator=Ninja
if [ -f "$dir/CMakeCache.txt" ]; then
    cached=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$dir/CMakeCache.txt")
    if [ -n "$cached" ] && [ "$cached" != "$generator" ]; then
        echo "build.sh: $dir was configured with the generator '$cached'; building there with it" >&2
        generator=$cached
    fi
fi
cmake -S "$root" -B "$dir" -G "$generator" ${ORVANE_WERROR:+"-DORVANE_WERROR=$ORVANE_WERROR"} "$@" >/dev/null
cmake --build "$dir" -j"${ORVANE_JOBS:-$(nproc)}"
