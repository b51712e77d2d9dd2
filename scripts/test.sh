#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for 30 s.
# Exits non-zero on any failure or fuzz finding. Warnings are errors, as in CI; ORVANE_WERROR=OFF
# in the environment makes them warnings again (for a compiler newer than the project's).
#
#   scripts/test.sh           the whole run
#   scripts/test.sh --help    this text
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
"") ;;
-h | --help)
    sed -n '2,9s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
*)
    echo "test.sh: unknown option '$1' (try --help)" >&2
    exit 2
    ;;
esac
jobs=${ORVANE_JOBS:-$(nproc)}
# The same default as scripts/demo.sh: the two share build/, and a change of flags between them
# would rebuild it from scratch.
export ORVANE_WERROR=${ORVANE_WERROR:-ON} # scripts/build.sh and scripts/fuzz.sh pass it on
"$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen

echo "== build and test"
"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j"$jobs" --timeout 300)

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
"$root/scripts/build.sh" "$root/build-sanitize" -DORVANE_SANITIZE=ON -DORVANE_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$root/build-sanitize" && ctest --output-on-failure -j"$jobs" --timeout 600)

echo "== fuzz each input parser for a short while"
"$root/scripts/fuzz.sh" 30
