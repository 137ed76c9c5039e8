#!/usr/bin/env bash
# Makes a few short demo songs (tones encoded with lame, with ID3v1 tags) in the folder
# given, so that a first run has something to play. Does nothing when they exist.
set -euo pipefail
dest="${1:?usage: make-demo-songs.sh FOLDER}"
mkdir -p "$dest"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# name | artist | expression for ffmpeg's aevalsrc (a little melody of sine notes)
songs=(
    "Morning Scale|ZEL Demo|0.4*sin(2*PI*t*440*pow(2,floor(mod(t*4,8))/12))"
    "Evening Chord|ZEL Demo|0.2*sin(2*PI*262*t)+0.2*sin(2*PI*330*t)+0.2*sin(2*PI*392*t)"
    "Green Arpeggio|ZEL Demo|0.4*sin(2*PI*t*330*pow(2,(4*mod(floor(t*6),3))/12))*(1-mod(t*6,1)*0.7)"
    "Night Drone|ZEL Demo|0.3*sin(2*PI*110*t)*(0.6+0.4*sin(2*PI*0.5*t))+0.1*sin(2*PI*220*t)"
)
n=0
for entry in "${songs[@]}"; do
    n=$((n + 1))
    IFS='|' read -r title artist expr <<<"$entry"
    expr="${expr//,/\\,}" # a comma separates filters unless escaped
    out="$dest/$artist - $title.mp3"
    [[ -f "$out" ]] && continue
    ffmpeg -nostdin -loglevel error -y -f lavfi \
        -i "aevalsrc=${expr}:s=44100:d=12" -ac 2 "$work/$n.wav"
    lame --quiet -b 128 --id3v1-only --tt "$title" --ta "$artist" --tl "ZEL Mp3 Demo" \
        --ty 2026 --tg 52 "$work/$n.wav" "$out"
done
