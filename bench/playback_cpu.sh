#!/usr/bin/env bash
# CPU cost of playing a song through MediaPlayer, against plain mpv decoding the same
# file in the same run. Both play a 60 s MP3 (a sine tone made with lame) in real time to
# mpv's null output, so neither needs a sound card and both do the same decoding work;
# zelmp3-play-bench also reads the position and length every 15 ms as the player
# window's display timer does. Builds nothing: give it the build folder.
#
#   bench/playback_cpu.sh [BUILD_DIR] [--seconds N] [--rounds N]
#
# Prints the CPU time (user + system) of each process and the difference as a share of
# one core over the playing time. Exits 1 when the difference reaches 2 % of a core.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
seconds=60
rounds=1
while (($#)); do
    case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    -h | --help) sed -n '2,11p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) build="$1"; shift ;;
    esac
done

bench="$build/bin/zelmp3-play-bench"
for tool in "$bench" mpv lame ffmpeg; do
    if ! command -v "$tool" >/dev/null; then
        echo "missing: $tool (build the project, or install the Debian packages)" >&2
        exit 2
    fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:duration=$seconds" -ac 2 \
    "$work/tone.wav"
lame --quiet --cbr -b 128 "$work/tone.wav" "$work/tone.mp3"

# Runs the command with its output discarded; prints "wall user+system" in seconds.
measure() {
    local TIMEFORMAT='%3R %3U %3S'
    local times
    times="$({ time "$@" >/dev/null 2>"$work/stderr"; } 2>&1)" || {
        echo "failed: $*" >&2
        cat "$work/stderr" >&2
        exit 2
    }
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' <<<"$times"
}

# Our process: only the engine options the program itself sets, with timed null output.
ours() { ZELMP3_MPV_OPTIONS=ao=null "$bench" "$work/tone.mp3"; }
# Plain mpv as a user would start it, without a user config and without the terminal
# status line, which our program does not draw either.
theirs() { mpv --no-config --no-terminal --no-video --ao=null "$work/tone.mp3"; }

total_ours=0
total_theirs=0
total_wall=0
for ((round = 1; round <= rounds; ++round)); do
    read -r wall_ours cpu_ours < <(measure ours)
    read -r wall_theirs cpu_theirs < <(measure theirs)
    printf 'round %d: zelmp3-play-bench %.3f s CPU in %.3f s, mpv %.3f s CPU in %.3f s\n' \
        "$round" "$cpu_ours" "$wall_ours" "$cpu_theirs" "$wall_theirs"
    total_ours="$(awk -v a="$total_ours" -v b="$cpu_ours" 'BEGIN { print a + b }')"
    total_theirs="$(awk -v a="$total_theirs" -v b="$cpu_theirs" 'BEGIN { print a + b }')"
    total_wall="$(awk -v a="$total_wall" -v b="$wall_ours" 'BEGIN { print a + b }')"
done

awk -v ours="$total_ours" -v theirs="$total_theirs" -v wall="$total_wall" -v n="$rounds" '
BEGIN {
    printf "MediaPlayer (zelmp3-play-bench): %.3f s CPU per run, %.2f %% of one core\n",
        ours / n, 100 * ours / wall
    printf "plain mpv:                       %.3f s CPU per run, %.2f %% of one core\n",
        theirs / n, 100 * theirs / wall
    extra = 100 * (ours - theirs) / wall
    printf "difference:                      %+.2f %% of one core (budget 2 %%)\n", extra
    exit extra < 2 ? 0 : 1
}'
