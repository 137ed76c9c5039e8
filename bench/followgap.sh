#!/usr/bin/env bash
# Records a sound server's monitor while a command plays, and reports the silences inside
# the sound as a listener hears them: the gap where one song follows another that joins it
# on a full sample (two tones, or any songs without silence at their ends), or the silence
# when the user changes the song. The server is the one PULSE_SERVER names, bench.sh's
# private one or the tests' (its sink's monitor is SINK.monitor).
#
#   bench/followgap.sh [--source NAME] [--min-ms N] [--keep FILE] -- COMMAND [ARG...]
#
#   --source NAME  the monitor to record (default: the default sink's monitor)
#   --min-ms N     the shortest silence reported, in milliseconds (default 1)
#   --keep FILE    leave the recording there (raw, 16-bit stereo, 44.1 kHz)
#
# The recording runs at 10 ms latency from half a second before the command to a second
# after it ends. Prints "silence AT_S LENGTH_MS" for each silent run of at least N ms
# between the first and the last sound (AT_S from the first sound), then "longest
# LENGTH_MS" (0 when there was none). A sample is silent below 300 of 32768, as for
# zelmp3-bench-firstsound. Exits 1 when the recording holds no sound.
set -euo pipefail

source_name="@DEFAULT_MONITOR@"
min_ms=1
keep=""
while (($#)); do
    case "$1" in
    --source) source_name="$2"; shift 2 ;;
    --min-ms) min_ms="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    --) shift; break ;;
    -h | --help) sed -n '2,18p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
(($#)) || { echo "no command given" >&2; exit 2; }
for program in parecord python3; do
    command -v "$program" >/dev/null || { echo "missing: $program" >&2; exit 2; }
done

work="$(mktemp -d)"
recorder=""
cleanup() {
    [[ -n $recorder ]] && kill "$recorder" 2>/dev/null && wait "$recorder" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

recording="${keep:-$work/monitor.raw}"
parecord --device="$source_name" --raw --format=s16le --rate=44100 --channels=2 \
    --latency-msec=10 "$recording" &
recorder=$!
sleep 0.5
"$@" >/dev/null 2>&1 || true
sleep 1
kill "$recorder"
wait "$recorder" 2>/dev/null || true
recorder=""

python3 - "$recording" "$min_ms" <<'EOF'
import array, sys

samples = array.array("h", open(sys.argv[1], "rb").read())
left = samples[0::2]
min_run = int(float(sys.argv[2]) * 44.1)
loud = [i for i, v in enumerate(left) if abs(v) >= 300]
if not loud:
    print("no sound")
    sys.exit(1)
first, last = loud[0], loud[-1]
longest = 0
run = 0
for i in range(first, last + 1):
    if abs(left[i]) < 300:
        run += 1
        continue
    if run >= min_run:
        print(f"silence {(i - run - first) / 44100:.3f} {run / 44.1:.1f}")
        longest = max(longest, run)
    run = 0
print(f"longest {longest / 44.1:.1f}")
EOF
