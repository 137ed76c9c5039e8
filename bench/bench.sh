#!/usr/bin/env bash
# The benchmark suite: sets the machine up (Debian packages of scripts/packages.txt and
# bench/packages.txt), builds, and prints one table of figures, each against a floor or a
# peer measured in the same run. Whole-process figures run on a private sound server (a
# PulseAudio with a null sink) and a private X display, with a bare Qt window on GStreamer's
# playbin and Audacious (with its window, and without) playing the same 192 kbit/s stereo
# MP3 beside ZEL Mp3; in-process figures come from the Google Benchmark programs
# lists_bench and metadata_bench, and the program's own drivers. Each row takes under a
# minute.
#
#   bench/bench.sh [--build DIR] [--no-build] [--only ROW]... [--rounds N]
#
#   --build DIR  the build folder (default build/)
#   --no-build   neither set up nor build; use what DIR holds
#   --only ROW   run only that row (playing, startup, idle, stall, windows, tool, tagwrite,
#                lists, playlist, search, metadata); again for more
#   --rounds N   rounds of the whole-process rows (default 3; the table shows medians)
#
# A new row is a function row_NAME that calls `emit` once per line of the table, and its
# name in ROWS below.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
do_build=1
only=()
rounds=3
while (($#)); do
    case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --only) only+=("$2"); shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    -h | --help) sed -n '2,21p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

# The rows, in the order of the table.
ROWS=(playing startup idle stall windows tool tagwrite lists playlist search metadata)

if ((do_build)); then
    "$root/scripts/setup.sh" "$root/bench/packages.txt"
    "$root/scripts/build.sh" "$build" >/dev/null
fi
bin="$build/bin"
for tool in "$bin/zelmp3" "$bin/zelmp3-tool" "$bin/lists_bench" "$bin/metadata_bench" \
    "$bin/playlist_bench" "$bin/songsearch_bench" "$bin/idle_bench" "$bin/stall_bench" \
    "$bin/zelmp3-bench-tagreaders" "$bin/zelmp3-bench-firstsound" \
    "$bin/zelmp3-bench-barepipeline" audacious pulseaudio Xvfb xdotool lame ffmpeg; do
    if ! command -v "$tool" >/dev/null; then
        echo "missing: $tool (run without --no-build, or build the project)" >&2
        exit 2
    fi
done

work="$(mktemp -d)"
table="$work/table"
: >"$table"
children=()
cleanup() {
    local pid
    for pid in "${children[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# --- figures --------------------------------------------------------------------------

# One line of the table: figure, ours, against, theirs, ratio, target, met.
emit() {
    local IFS=$'\t'
    echo "$*" >>"$table"
}

median() {
    awk 'NF && $1 != "nan"' | sort -g |
        awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

calc() {
    awk "BEGIN { printf \"%.2f\", $* }"
}

yes_no() {
    if awk "BEGIN { exit !($*) }"; then echo yes; else echo NO; fi
}

now_ns() {
    date +%s%N
}

# CPU time of every thread of a process so far, in nanoseconds.
cpu_ns() {
    local total=0 task run
    for task in /proc/"$1"/task/*/schedstat; do
        read -r run _ <"$task" 2>/dev/null || continue
        total=$((total + run))
    done
    echo "$total"
}

rss_mb() {
    awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' /proc/"$1"/status
}

# --- the private sound server, display and song -----------------------------------------

setup_world() {
    export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
    export XDG_CACHE_HOME="$work/cache" ZELMP3_HOME="$work/zelmp3-home"
    mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" \
        "$work/pulse" "$work/song"
    chmod 700 "$XDG_RUNTIME_DIR" "$work/pulse"
    unset ZELMP3_AUDIO_SINK # the user's default output: the private server
    # No session bus: nothing may start one that outlives the run.
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"

    printf 'autospawn = no\n' >"$work/pulse/client.conf"
    export PULSE_CLIENTCONFIG="$work/pulse/client.conf"
    export PULSE_SERVER="unix:$work/pulse/native"
    HOME="$work/pulse" PULSE_RUNTIME_PATH="$work/pulse" pulseaudio -n --daemonize=no \
        --exit-idle-time=-1 --use-pid-file=no --log-level=error \
        -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
        -L "module-null-sink sink_name=bench" >"$work/pulse/log" 2>&1 &
    server_pid=$!
    children+=($!)
    local i
    for ((i = 0; i < 100; ++i)); do
        [[ -S "$work/pulse/native" ]] && break
        sleep 0.05
    done
    [[ -S "$work/pulse/native" ]] || { cat "$work/pulse/log" >&2; echo "no sound server" >&2; exit 2; }

    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    children+=($!)
    exec 3>&-
    for ((i = 0; i < 100; ++i)); do
        [[ -s "$work/display" ]] && break
        sleep 0.05
    done
    export DISPLAY=":$(head -1 "$work/display")"

    # A song as people keep them: a tone over pink noise, 192 kbit/s stereo, 2 minutes.
    ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:duration=120" \
        -f lavfi -i "anoisesrc=color=pink:amplitude=0.15:duration=120" \
        -filter_complex amix=inputs=2 -ac 2 -ar 44100 "$work/song/tone.wav"
    lame --quiet --cbr -b 192 "$work/song/tone.wav" "$work/song/Song.mp3"
    rm "$work/song/tone.wav"
    song="$work/song/Song.mp3"
}

# The players, each as a user starts it with the song, into the array `command`; ours in
# its own data folders. Without a session bus each Audacious plays for itself instead of
# handing the song to the first one; each keeps its settings apart. The one without a
# window has no display.
player_command() {
    case $1 in
    zelmp3) command=(sh -c 'cd "$1" && exec "$2" "$3"' - "$work/song" "$bin/zelmp3" "$song") ;;
    bare) command=("$bin/zelmp3-bench-barepipeline" "$song") ;;
    audacious) command=(env XDG_CONFIG_HOME="$work/config-audacious" audacious "$song") ;;
    headless) command=(env -u DISPLAY XDG_CONFIG_HOME="$work/config-headless" audacious -H
        "$song") ;;
    esac
}
# Starts the player in the background: $! is its process.
start_player() {
    local command=()
    player_command "$1"
    "${command[@]}" >/dev/null 2>&1 &
}
PLAYERS=(zelmp3 bare audacious headless)

# Each player plays the song once before anything is measured: the caches hold its
# files then, and Audacious has made its plugin list, as on a machine where it is used.
warm_players() {
    local player pid
    for player in "${PLAYERS[@]}"; do
        start_player "$player"
        pid=$!
        children+=($pid)
        sleep 2
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
declare -A PLAYER_NAME=([zelmp3]="ZEL Mp3" [bare]="bare Qt window + GStreamer playbin"
    [audacious]="Audacious (window)" [headless]="Audacious (no window)")

# --- rows -----------------------------------------------------------------------------

# CPU and memory while playing: the four players play at once on the same server (the
# machine has cores to spare), measured over 12 s after 3 s to settle.
row_playing() {
    local round player pid
    declare -A cpu rss
    for ((round = 1; round <= rounds; ++round)); do
        declare -A pids=() before=()
        for player in "${PLAYERS[@]}"; do
            start_player "$player"
            pids[$player]=$!
            children+=($!)
        done
        sleep 3
        local t0 t1
        t0=$(now_ns)
        for player in "${PLAYERS[@]}"; do before[$player]=$(cpu_ns "${pids[$player]}"); done
        sleep 12
        t1=$(now_ns)
        for player in "${PLAYERS[@]}"; do
            pid=${pids[$player]}
            local c r
            c=$(calc "100 * ($(cpu_ns "$pid") - ${before[$player]}) / ($t1 - $t0)")
            r=$(rss_mb "$pid")
            echo "  round $round: $player $c % of a core, $r MB" >&2
            cpu[$player]+="$c "
            rss[$player]+="$r "
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        done
    done
    local ours theirs peer
    ours=$(tr ' ' '\n' <<<"${cpu[zelmp3]}" | median)
    for peer in bare audacious headless; do
        theirs=$(tr ' ' '\n' <<<"${cpu[$peer]}" | median)
        case $peer in
        bare) emit "CPU while playing (% of a core)" "$ours" "${PLAYER_NAME[$peer]}" "$theirs" \
            "$(calc "$ours / $theirs")" "<= 1.0" "$(yes_no "$ours <= 1.0")" ;;
        audacious) emit "CPU while playing (% of a core)" "$ours" "${PLAYER_NAME[$peer]}" \
            "$theirs" "$(calc "$ours / $theirs")" "below" "$(yes_no "$ours < $theirs")" ;;
        *) emit "CPU while playing (% of a core)" "$ours" "${PLAYER_NAME[$peer]}" "$theirs" \
            "$(calc "$ours / $theirs")" "aim" "$(yes_no "$ours < $theirs")" ;;
        esac
    done
    ours=$(tr ' ' '\n' <<<"${rss[zelmp3]}" | median)
    for peer in bare audacious headless; do
        theirs=$(tr ' ' '\n' <<<"${rss[$peer]}" | median)
        if [[ $peer == bare ]]; then
            emit "Memory (RSS) while playing (MB)" "$ours" "${PLAYER_NAME[$peer]}" "$theirs" \
                "$(calc "$ours / $theirs")" "<= 50 MB" "$(yes_no "$ours <= 50")"
        else
            emit "Memory (RSS) while playing (MB)" "$ours" "${PLAYER_NAME[$peer]}" "$theirs" \
                "$(calc "$ours / $theirs")" "aim" "$(yes_no "$ours <= $theirs")"
        fi
    done
}

# Start with the song on the command line to its first sound, one player at a time, in
# turns; the first turn warms the caches and is not counted.
row_startup() {
    local round player ms
    declare -A times
    for ((round = 0; round <= rounds + 2; ++round)); do
        for player in "${PLAYERS[@]}"; do
            local command=()
            player_command "$player"
            ms=$("$bin/zelmp3-bench-firstsound" --source bench.monitor --timeout-ms 5000 -- \
                "${command[@]}") || ms=nan
            ((round == 0)) || times[$player]+="$ms "
        done
    done
    local ours theirs peer
    ours=$(tr ' ' '\n' <<<"${times[zelmp3]}" | median)
    for peer in bare audacious headless; do
        theirs=$(tr ' ' '\n' <<<"${times[$peer]}" | median)
        if [[ $peer == audacious ]]; then
            emit "Start to first sound (ms)" "$ours" "${PLAYER_NAME[$peer]}" "$theirs" \
                "$(calc "$ours / $theirs")" "<= Audacious" "$(yes_no "$ours <= $theirs")"
        else
            emit "Start to first sound (ms)" "$ours" "${PLAYER_NAME[$peer]}" "$theirs" \
                "$(calc "$ours / $theirs")" "aim" "$(yes_no "$ours <= $theirs")"
        fi
    done
}

# The player shown with nothing playing, once the splash has gone, over 10 s.
row_idle() {
    local pid i t0 t1 c0 c1 samples=()
    for ((i = 0; i < rounds; ++i)); do
        (cd "$work/song" && exec "$bin/zelmp3") >/dev/null 2>&1 &
        pid=$!
        children+=($pid)
        local shown=0 tries
        for ((tries = 0; tries < 300; ++tries)); do
            if xdotool search --onlyvisible --name "Vorby of Quenwick Mp3" >/dev/null 2>&1; then
                shown=1
                break
            fi
            sleep 0.1
        done
        sleep 1
        t0=$(now_ns)
        c0=$(cpu_ns "$pid")
        sleep 10
        c1=$(cpu_ns "$pid")
        t1=$(now_ns)
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        ((shown)) && samples+=("$(calc "100 * ($c1 - $c0) / ($t1 - $t0)")")
    done
    local ours
    ours=$(printf '%s\n' "${samples[@]}" | median)
    emit "Idle, player shown (% of a core)" "$ours" "nothing to do" "0.00" "" "0.0 (< 0.05)" \
        "$(yes_no "$ours < 0.05")"
}

# The longest the window's event loop goes without running while files that are no songs
# open and while the sound server hangs (stopped and let go again by the driver).
row_stall() {
    "$bin/stall_bench" --rows --server-pid="$server_pid" 2>/dev/null | awk -F'\t' '$1 == "row"' |
        cut -f2- >>"$table"
}

# Whole processes over 3,000 tagged songs, their output to a file; medians of 7.
# `zelmp3-tool info` over 3,000 songs as whole processes, against the floor (the same
# bytes read with bare system calls) and TagLib: once over songs with an ID3v1 tag and no
# other, once over songs behind ID3v2 tags with cover art.
row_tool() {
    local kind
    for kind in plain covers; do
        local folder="$work/songs-$kind" list=() i
        mkdir -p "$folder"
        mapfile -t list < <("$bin/zelmp3-bench-tagreaders" make "$folder" 3000 "$kind")
        local -a ours=() bare=() taglib=()
        for ((i = 0; i < 10; ++i)); do
            local t0 t1 t2 t3
            t0=$(now_ns)
            "$bin/zelmp3-tool" info "${list[@]}" >"$work/info.out"
            t1=$(now_ns)
            "$bin/zelmp3-bench-tagreaders" bare "${list[@]}" >"$work/bare.out"
            t2=$(now_ns)
            "$bin/zelmp3-bench-tagreaders" taglib "${list[@]}" >"$work/taglib.out"
            t3=$(now_ns)
            ((i == 0)) && continue # warms the caches
            ours+=("$(calc "($t1 - $t0) / 1e6")")
            bare+=("$(calc "($t2 - $t1) / 1e6")")
            taglib+=("$(calc "($t3 - $t2) / 1e6")")
        done
        local o b t figure
        o=$(printf '%s\n' "${ours[@]}" | median)
        b=$(printf '%s\n' "${bare[@]}" | median)
        t=$(printf '%s\n' "${taglib[@]}" | median)
        figure="zelmp3-tool info, 3,000 songs, $kind (ms)"
        emit "$figure" "$o" "bare reads" "$b" "$(calc "$o / $b")" "<= 1.5x" \
            "$(yes_no "$o <= 1.5 * $b")"
        emit "$figure" "$o" "TagLib reader (TagLib/ours)" "$t" "$(calc "$t / $o")" ">= 2x" \
            "$(yes_no "$t >= 2 * $o")"
        rm -rf "$folder"
    done
}

# `zelmp3-tool tag` on 200 songs, one process a song as a script runs it, each write synced
# and journaled, against a bare program that writes the same bytes in place and syncs them.
row_tagwrite() {
    local folder="$work/tagged" list=() i song
    mkdir -p "$folder"
    mapfile -t list < <("$bin/zelmp3-bench-tagreaders" make "$folder" 200)
    local -a ours bare
    for ((i = 0; i < 4; ++i)); do
        local t0 t1 t2
        t0=$(now_ns)
        for song in "${list[@]}"; do
            ZELMP3_HOME="$work/home" "$bin/zelmp3-tool" tag "$song" --title "Round $i" >/dev/null
        done
        t1=$(now_ns)
        for song in "${list[@]}"; do
            "$bin/zelmp3-bench-tagreaders" write "$song" "Round $i"
        done
        t2=$(now_ns)
        ((i == 0)) && continue # warms the caches and gives the ID3v2 tags their room
        ours+=("$(calc "($t1 - $t0) / 1e6 / ${#list[@]}")")
        bare+=("$(calc "($t2 - $t1) / 1e6 / ${#list[@]}")")
    done
    local o b
    o=$(printf '%s\n' "${ours[@]}" | median)
    b=$(printf '%s\n' "${bare[@]}" | median)
    emit "zelmp3-tool tag, per song (ms)" "$o" "bare synced write of its bytes" "$b" \
        "$(calc "$o / $b")" "<= 3x" "$(yes_no "$o <= 3 * $b")"
    rm -rf "$folder"
}

row_lists() {
    QT_QPA_PLATFORM=offscreen "$bin/lists_bench" --rows 2>/dev/null | awk -F'\t' '$1 == "row"' |
        cut -f2- >>"$table"
}

# Every window open and nothing playing, on the private display, over 10 s each: first
# without the folder chooser, then with it and its animation.
row_windows() {
    "$bin/idle_bench" --rows --seconds=10 2>/dev/null | awk -F'\t' '$1 == "row"' | cut -f2- >>"$table"
}

row_playlist() {
    QT_QPA_PLATFORM=offscreen "$bin/playlist_bench" --rows 2>/dev/null |
        awk -F'\t' '$1 == "row"' | cut -f2- >>"$table"
}

# The song search and the name tools list over 100,000 songs.
row_search() {
    QT_QPA_PLATFORM=offscreen "$bin/songsearch_bench" --rows 2>/dev/null |
        awk -F'\t' '$1 == "row"' | cut -f2- >>"$table"
}

row_metadata() {
    "$bin/metadata_bench" --rows --benchmark_repetitions=5 \
        --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
        2>/dev/null | awk -F'\t' '$1 == "row"' | cut -f2- >>"$table"
}

# --- run and print ----------------------------------------------------------------------

setup_world
warm_players
for row in "${ROWS[@]}"; do
    if ((${#only[@]})) && [[ ! " ${only[*]} " == *" $row "* ]]; then
        continue
    fi
    echo "running: $row" >&2
    started=$(now_ns)
    "row_$row"
    echo "  $(calc "($(now_ns) - $started) / 1e9") s" >&2
done

echo
echo "ZEL Mp3 benchmarks, $(date -u +%Y-%m-%d), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
awk -F'\t' '
BEGIN {
    split("Figure|ZEL Mp3|Against|Their figure|Ratio|Target|Met", head, "|")
    for (i = 1; i <= 7; ++i) width[i] = length(head[i])
}
{
    rows[NR] = $0
    for (i = 1; i <= 7; ++i) if (length($i) > width[i]) width[i] = length($i)
}
END {
    line = "|"; rule = "|"
    for (i = 1; i <= 7; ++i) {
        line = line sprintf(" %-*s |", width[i], head[i])
        rule = rule sprintf("-%s-|", sprintf("%*s", width[i], "")); gsub(/ /, "-", rule)
    }
    print line; print rule
    for (r = 1; r <= NR; ++r) {
        n = split(rows[r], f, "\t"); line = "|"
        for (i = 1; i <= 7; ++i) line = line sprintf(" %-*s |", width[i], f[i])
        print line
    }
}' "$table"
