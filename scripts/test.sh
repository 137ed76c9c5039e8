#!/usr/bin/env bash
# Sets up the machine, checks the formatting, builds and runs every test: once in the
# normal build (g++), once built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (every library, program, test and benchmark, warnings as
# errors); then the tests where threads meet under ThreadSanitizer, and the fuzz targets,
# built with clang, replay their seed corpus.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

# Debian 12's clang-format, named by its version: others break some lines differently.
(cd "$root" && find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format-14 --dry-run -Werror)

"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure --parallel "$(nproc)")

"$root/scripts/build.sh" "$root/build-clang-sanitize" -DZELMP3_SANITIZE=ON \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$root/build-clang-sanitize" && ctest --output-on-failure --parallel "$(nproc)")

"$root/scripts/tsan.sh"

"$root/scripts/fuzz.sh" --replay
