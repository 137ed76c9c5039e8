#!/usr/bin/env bash
# The fuzz targets of tests/fuzz, built with clang into build-fuzz.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   runs each target (all by default) for SECONDS
#                                           (600 by default), side by side, then tells the
#                                           executions and findings of each
#   scripts/fuzz.sh --replay                runs every input of the seed corpus once, as CI does
#
# The long runs grow a working corpus in build-fuzz/corpus/TARGET from the seeds in
# tests/fuzz/corpus/TARGET; inputs that break a target land in build-fuzz/findings/TARGET.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build-fuzz"
seeds="$root/tests/fuzz/corpus"
all=(mp3info_fuzz mp3details_fuzz settings_fuzz liststore_fuzz namerules_fuzz editortag_fuzz
    playtimes_fuzz nameproposal_fuzz id3v2tag_fuzz)

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

generator=()
if [[ ! -f "$dir/CMakeCache.txt" ]] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
cmake -S "$root" -B "$dir" "${generator[@]}" -DZELMP3_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target zel_fuzz

# The longest input worth trying: the song readers look at the first 4096 bytes, as many
# behind an ID3v2 tag, and the last 128; the text readers at much less.
max_len() {
    case "$1" in
    mp3info_fuzz) echo 12000 ;;
    mp3details_fuzz) echo 12000 ;;
    id3v2tag_fuzz) echo 8192 ;;
    *) echo 4096 ;;
    esac
}

if [[ "${1:-}" == "--replay" ]]; then
    for target in "${all[@]}"; do
        # A corpus folder with no input would run the target on an empty one alone.
        "$dir/bin/$target" -runs=0 "$seeds/$target" >"$dir/$target.replay.log" 2>&1 || {
            cat "$dir/$target.replay.log"
            echo "fuzz replay: $target failed on its corpus" >&2
            exit 1
        }
        echo "fuzz replay: $target: $(grep -c '' <(ls "$seeds/$target")) inputs passed"
    done
    exit 0
fi

seconds="${1:-600}"
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=("${all[@]}")

pids=()
for target in "${targets[@]}"; do
    mkdir -p "$dir/corpus/$target" "$dir/findings/$target"
    nice "$dir/bin/$target" "$dir/corpus/$target" "$seeds/$target" \
        -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$dir/findings/$target/" \
        >"$dir/$target.log" 2>&1 &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done

for target in "${targets[@]}"; do
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/$target.log" | grep -o '[0-9]*$' ||
        echo "?")
    # A finding ends a run before its time.
    took=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$dir/$target.log" | grep -o '[0-9]* second' ||
        echo "less than ${seconds} second")
    findings=$(find "$dir/findings/$target" -type f | wc -l)
    echo "$target: $runs executions in ${took}s, $findings findings"
    find "$dir/findings/$target" -type f -printf '    %p\n'
done
exit "$status"
