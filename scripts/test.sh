#!/usr/bin/env bash
# Sets up the machine, builds and runs every test: once in the normal build, once built
# with AddressSanitizer and UndefinedBehaviorSanitizer; then the fuzz targets, built with
# clang, replay their seed corpus.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure --parallel "$(nproc)")

"$root/scripts/build.sh" "$root/build-sanitize" -DZELMP3_SANITIZE=ON -DZELMP3_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$root/build-sanitize" && ctest --output-on-failure --parallel "$(nproc)")

"$root/scripts/fuzz.sh" --replay
