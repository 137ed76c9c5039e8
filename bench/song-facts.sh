#!/usr/bin/env bash
# Songs made the ways people have them (lame, ffmpeg, a tagger's ID3v2 tags with cover
# art, WAV, WMA, a VBRI header, a sparse file above 2 GB), and a table of the play length
# and the rates ZEL Mp3 reads from each (zelmp3-tool info and the song details texts)
# beside ffprobe's and mediainfo's. A length agrees when it is within a second (2 % for
# songs over 50 s) of both peers, whose lengths ZEL Mp3 shows rounded down to a second;
# the sampling rate must be the same.
#
#   bench/song-facts.sh [--build DIR] [--keep DIR]
#
#   --build DIR  the build folder holding bin/zelmp3-tool (default build/)
#   --keep DIR   make the songs in DIR and leave them there (default: a temporary folder)
#
# Needs lame, ffmpeg (ffprobe), mediainfo and python3-mutagen (scripts/setup.sh
# bench/packages.txt). Exits 1 when a song disagrees.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
keep=""
while (($#)); do
    case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    -h | --help) sed -n '2,16p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
tool="$build/bin/zelmp3-tool"
for program in "$tool" lame ffmpeg ffprobe mediainfo /usr/bin/python3; do
    command -v "$program" >/dev/null || { echo "missing: $program" >&2; exit 2; }
done

if [[ -n "$keep" ]]; then
    mkdir -p "$keep"
    work="$(cd "$keep" && pwd)"
else
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
fi
cd "$work"

quiet_ffmpeg() { ffmpeg -nostdin -loglevel error -y "$@"; }

# 37 s of a tone over pink noise, and two covers: 22 KB and 800 KB of JPEG.
quiet_ffmpeg -f lavfi -i "sine=frequency=440:duration=37" \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.1:duration=37" \
    -filter_complex amix=inputs=2 -ac 2 -ar 44100 source.wav
quiet_ffmpeg -f lavfi -i "testsrc=size=340x340" -frames:v 1 -q:v 2 cover22k.jpg
quiet_ffmpeg -f lavfi -i "color=size=1080x1080,noise=alls=100:allf=t" -frames:v 1 -q:v 4 \
    cover800k.jpg

lame --quiet --cbr -b 192 --ti cover22k.jpg --tt "Cbr Title" --ta "Cbr Artist" \
    --tl "Cbr Album" --ty 2001 --tg Rock source.wav "cbr192-id3v23-cover.mp3"
lame --quiet -V2 source.wav "vbr-xing.mp3"
cp "vbr-xing.mp3" "vbr-id3v24-cover.mp3"
/usr/bin/python3 - "vbr-id3v24-cover.mp3" cover800k.jpg <<'EOF'
import sys
from mutagen.id3 import ID3, APIC, COMM, TALB, TCON, TDRC, TIT2, TPE1, TXXX, USLT
tag = ID3()
tag.add(TIT2(encoding=3, text="Vbr Title"))
tag.add(TPE1(encoding=3, text="Vbr Artist"))
tag.add(TALB(encoding=3, text="Vbr Album"))
tag.add(TDRC(encoding=3, text="2004"))
tag.add(TCON(encoding=3, text="Jazz"))
tag.add(COMM(encoding=3, lang="eng", desc="", text="a comment"))
tag.add(USLT(encoding=3, lang="eng", desc="", text="la la la"))
tag.add(TXXX(encoding=3, desc="REPLAYGAIN_TRACK_GAIN", text="-6.20 dB"))
tag.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=open(sys.argv[2], "rb").read()))
tag.save(sys.argv[1], v2_version=4)
EOF
lame --quiet --resample 22.05 -b 64 source.wav "mpeg2-22050.mp3"
lame --quiet --resample 8 -b 16 source.wav "mpeg25-8000.mp3"
quiet_ffmpeg -i source.wav -ar 16000 -c:a libmp3lame -b:a 32k "cbr32-lame-info.mp3"
quiet_ffmpeg -i source.wav -c:a mp2 -b:a 192k -f mp2 "layer2.mp3"
quiet_ffmpeg -i source.wav -c:a pcm_s16le "wav-16bit-stereo.wav"
quiet_ffmpeg -i source.wav -ac 1 -c:a pcm_u8 "wav-8bit-mono.wav"
quiet_ffmpeg -i source.wav -c:a wmav2 -b:a 128k "song.wma"
# No encoder here writes Fraunhofer's VBRI header: a VBR stream without its Xing frame,
# and a first frame in front holding a VBRI header that counts the stream's frames.
lame --quiet -V2 -t source.wav vbr-bare.mp3
frames=$(ffprobe -v error -count_packets -select_streams a:0 -show_entries stream=nb_read_packets \
    -of csv=p=0 vbr-bare.mp3)
/usr/bin/python3 - vbr-bare.mp3 "vbri.mp3" "$frames" <<'EOF'
import struct, sys
audio = open(sys.argv[1], "rb").read()
frames = int(sys.argv[3])
first = bytearray(417)
first[0:4] = bytes.fromhex("fffb9064")
first[36:40] = b"VBRI"
first[40:54] = struct.pack(">HHHII", 1, 1105, 75, len(audio) + 417, frames)
open(sys.argv[2], "wb").write(bytes(first) + audio)
EOF
rm vbr-bare.mp3
# A constant rate without an Info frame, sparse up to 3 GB: timed by its bytes.
lame --quiet --cbr -b 128 -t source.wav "sparse-3GB.mp3"
truncate -s 3G "sparse-3GB.mp3"
rm source.wav

songs=(cbr192-id3v23-cover.mp3 vbr-id3v24-cover.mp3 vbr-xing.mp3 mpeg2-22050.mp3
    mpeg25-8000.mp3 cbr32-lame-info.mp3 layer2.mp3 wav-16bit-stereo.wav wav-8bit-mono.wav
    song.wma vbri.mp3 sparse-3GB.mp3)

value() { grep -m1 "^$1=" | cut -d= -f2-; }

echo "| Song | Size | ZEL Mp3 info: Seconds, Hz, kbits | Details: LengthText, FrequencyText, BitRateText | ffprobe: length, Hz | mediainfo: length, Hz | Agree |"
echo "|---|---|---|---|---|---|---|"
status=0
for song in "${songs[@]}"; do
    info=$("$tool" info "$song")
    details=$("$tool" details "$song")
    seconds=$(value Seconds <<<"$info")
    hz=$(value Hz <<<"$info")
    kbits=$(value kbits <<<"$info")
    length_text=$(value LengthText <<<"$details")
    frequency_text=$(value FrequencyText <<<"$details")
    bit_rate_text=$(value BitRateText <<<"$details")
    probe_length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$song")
    probe_hz=$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate \
        -of default=noprint_wrappers=1:nokey=1 "$song")
    media_length=$(mediainfo --Inform='General;%Duration%' "$song" | awk '{ printf "%.3f", $1 / 1000 }')
    media_hz=$(mediainfo --Inform='Audio;%SamplingRate%' "$song" | cut -d/ -f1)
    agree=$(awk -v s="$seconds" -v p="$probe_length" -v m="$media_length" -v h="$hz" \
        -v ph="$probe_hz" -v mh="$media_hz" -v lt="$length_text" -v ft="$frequency_text" '
        function near(x, peer) { d = x - peer; if (d < 0) d = -d; tol = peer > 50 ? peer * 0.02 : 1; return d <= tol }
        BEGIN {
            ok = near(s, p) && near(s, m) && h == ph && h == mh && lt == s " seconds" && ft == h " Hz"
            print ok ? "yes" : "NO"
        }')
    [[ "$agree" == yes ]] || status=1
    size=$(stat -c %s "$song")
    echo "| $song | $size | $seconds s, $hz, $kbits | $length_text, $frequency_text, $bit_rate_text | ${probe_length} s, $probe_hz | ${media_length} s, $media_hz | $agree |"
done
exit "$status"
