#!/usr/bin/env bash
# The tests where our threads meet: the sound engine (a thread per song and GStreamer's
# own), MPRIS (the bus) and the hand-off to a running player, built with clang and
# ThreadSanitizer into build-tsan and run under it. Arguments go to ctest
# (scripts/tsan.sh -R mpris_test --output-on-failure). A report fails its test.
#
# GLib, GStreamer and Qt are not instrumented. ThreadSanitizer only looks at the
# accesses of our code (and of the library code inlined into it), and still sees the
# libraries' locks: see scripts/tsan.supp for how and why.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build-tsan"
tests=(mediaplayer_test mediaplayer_locale_test mpris_test handoff_test)

generator=()
if [[ ! -f "$dir/CMakeCache.txt" ]] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
cmake -S "$root" -B "$dir" "${generator[@]}" -DZELMP3_TSAN=ON -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMP3_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target "${tests[@]}"

# GLib's slab allocator hands memory from thread to thread under locks ThreadSanitizer
# cannot see; with malloc it can.
export G_SLICE=always-malloc
options="ignore_noninstrumented_modules=1:suppressions=$root/scripts/tsan.supp:second_deadlock_stack=1"
export TSAN_OPTIONS="$options${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
(cd "$dir" && ctest --output-on-failure --parallel "$(nproc)" -R "$pattern" "$@")
