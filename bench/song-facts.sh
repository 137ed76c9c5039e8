#!/usr/bin/env bash
# Songs made the ways people have them (lame, ffmpeg, sox, a tagger's ID3v2 tags with cover
# art, WAV, WMA, a VBRI header, sparse files above 2 GB), and the odd ones older
# collections hold: VBR without a frame count, a Xing header that counts nothing, junk or
# a tag of a wrong size before the audio, free format, WAVs written to a pipe, with odd
# chunks, ADPCM and six channels. A table of the play length and the rates ZEL Mp3 reads
# from each (zelmp3-tool info and the song details texts) beside ffprobe's, mediainfo's,
# TagLib's and the length ffmpeg decodes (sox's where ffmpeg cannot). A song agrees when
# both of ours show the same whole seconds and rate, within a second (2 % for songs over
# 50 s) of the decoded length (TagLib's length where nothing decodes the song), and the
# sampling rate of ffprobe (sox's or mediainfo's where it has none).
#
#   bench/song-facts.sh [--build DIR] [--keep DIR] [--only GLOB]
#
#   --build DIR  the build folder holding bin/zelmp3-tool (default build/)
#   --keep DIR   make the songs in DIR and leave them there (default: a temporary folder)
#   --only GLOB  make and compare only the songs whose names match (the hour-long song
#                takes a minute to encode)
#
# Needs lame, ffmpeg (ffprobe), sox, mediainfo and python3-mutagen (scripts/setup.sh
# bench/packages.txt), and the build's zelmp3-bench-tagreaders. Exits 1 when a song
# disagrees.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
keep=""
only="*"
while (($#)); do
    case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    -h | --help) sed -n '2,22p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
tool="$build/bin/zelmp3-tool"
taglib="$build/bin/zelmp3-bench-tagreaders"
for program in "$tool" "$taglib" lame ffmpeg ffprobe sox mediainfo /usr/bin/python3; do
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
# A constant rate without an Info frame, sparse up to 3 GB: its frames end long before
# the file does.
lame --quiet --cbr -b 128 -t source.wav "sparse-3GB.mp3"
truncate -s 3G "sparse-3GB.mp3"
rm source.wav

# The odd ones, from 30 s of the same kind of sound; the byte surgery in one script.
quiet_ffmpeg -f lavfi -i "sine=frequency=440:duration=30" \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.1:duration=30" \
    -filter_complex amix=inputs=2 -ac 2 -ar 44100 source.wav
quiet_ffmpeg -f lavfi -i "anullsrc=r=44100:cl=stereo:d=3" -i source.wav \
    -filter_complex "[0][1]concat=n=2:v=0:a=1" silence-first.wav
lame --quiet -V2 -t source.wav vbr-bare.mp3
lame --quiet -V2 -t silence-first.wav vbr-bare-silence-first.mp3
if [[ "vbr-bare-hour.mp3" == $only ]]; then
    quiet_ffmpeg -f lavfi -i "sine=frequency=440:duration=3600" \
        -f lavfi -i "anoisesrc=color=pink:amplitude=0.1:duration=3600" \
        -filter_complex amix=inputs=2 -ac 2 -ar 44100 -f wav - |
        lame --quiet -V6 -t - vbr-bare-hour.mp3
fi
lame --quiet -V2 source.wav vbr.mp3
lame --quiet --freeformat -b 400 source.wav free-format-400.mp3
quiet_ffmpeg -f lavfi -i "color=size=1600x1600,noise=alls=100:allf=t" -frames:v 1 -q:v 1 \
    cover-big.jpg
quiet_ffmpeg -i source.wav -f wav - | cat >wav-pipe-ffff.wav
quiet_ffmpeg -i source.wav -c:a adpcm_ms ms-adpcm.wav
sox -q source.wav -e ima-adpcm ima-adpcm-sox.wav
quiet_ffmpeg -i source.wav -af "pan=5.1|c0=c0|c1=c1|c2=c0|c3=c1|c4=c0|c5=c1" -ar 48000 \
    wav-6ch-48k.wav
sox -q source.wav -c 6 -r 48000 wav-6ch-48k-sox.wav
/usr/bin/python3 - <<'EOF'
import random, struct
from mutagen.id3 import ID3, APIC, TIT2

def tag_of(name, cover=None):
    tag = ID3()
    tag.add(TIT2(encoding=3, text=name))
    if cover:
        tag.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=open(cover, "rb").read()))
    open(name + ".tag", "wb").close()
    tag.save(name + ".tag", v2_version=3, padding=lambda info: 512)
    return open(name + ".tag", "rb").read()

def syncsafe(n):
    return bytes((n >> s) & 0x7F for s in (21, 14, 7, 0))

vbr = open("vbr.mp3", "rb").read()
random.seed(28)
junk = bytes(random.getrandbits(8) for _ in range(70 * 1024))
open("junk-70k.mp3", "wb").write(tag_of("junk-70k") + junk + vbr)
open("two-tags-200k-gap.mp3", "wb").write(
    tag_of("two-tags-200k-gap") + bytes(200 * 1024) + tag_of("second", "cover-big.jpg") + vbr)
# A cover of 4.5 MB whose tag says it is 4 MB smaller than it is.
cover = open("cover-big.jpg", "rb").read()
open("cover-huge.jpg", "wb").write(cover * (4608 * 1024 // len(cover) + 1))
tag = bytearray(tag_of("id3v2-size-4MB-small", "cover-huge.jpg"))
tag[6:10] = syncsafe(len(tag) - 10 - 4 * 1024 * 1024)
open("id3v2-size-4MB-small.mp3", "wb").write(bytes(tag) + vbr)

xing = vbr.index(b"Xing")
count0 = bytearray(vbr)
count0[xing + 8:xing + 12] = bytes(4)
open("xing-count-0.mp3", "wb").write(count0)
noflag = bytearray(vbr)
noflag[xing + 7] &= 0xFE
open("xing-no-frames-flag.mp3", "wb").write(noflag)

def chunks(data):
    at, out = 12, []
    while at + 8 <= len(data):
        name, length = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        out.append((name, data[at + 8:at + 8 + length]))
        at += 8 + length + (length & 1)
    return out

# unsized: the RIFF and data sizes left at 0, as a writer to a pipe leaves them.
def riff(parts, pad=True, unsized=False):
    body = b"WAVE"
    for name, data in parts:
        length = 0 if unsized and name == b"data" else len(data)
        body += name + struct.pack("<I", length) + data + (b"\0" if pad and len(data) & 1 else b"")
    return b"RIFF" + struct.pack("<I", 0 if unsized else len(body)) + body

pcm = chunks(open("source.wav", "rb").read())
fmt = [c for c in pcm if c[0] == b"fmt "][0]
data = [c for c in pcm if c[0] == b"data"][0]
odd = (b"LIST", b"INFOISFT\x0b\0\0\0odd-length\0")  # 23 bytes
open("wav-size-0.wav", "wb").write(riff([fmt, data], unsized=True))
open("wav-odd-chunk-padded.wav", "wb").write(riff([fmt, odd, data]))
open("wav-odd-chunk-no-pad.wav", "wb").write(riff([fmt, odd, data], pad=False))
EOF
# A Xing header's count beside 3 GB of nothing.
cp vbr.mp3 sparse-3GB-xing.mp3
truncate -s 3G sparse-3GB-xing.mp3
rm -f ./*.tag cover-big.jpg cover-huge.jpg source.wav silence-first.wav vbr.mp3

songs=(cbr192-id3v23-cover.mp3 vbr-id3v24-cover.mp3 vbr-xing.mp3 mpeg2-22050.mp3
    mpeg25-8000.mp3 cbr32-lame-info.mp3 layer2.mp3 wav-16bit-stereo.wav wav-8bit-mono.wav
    song.wma vbri.mp3 sparse-3GB.mp3
    vbr-bare.mp3 vbr-bare-silence-first.mp3 vbr-bare-hour.mp3 xing-count-0.mp3
    xing-no-frames-flag.mp3 junk-70k.mp3 two-tags-200k-gap.mp3 id3v2-size-4MB-small.mp3
    free-format-400.mp3 sparse-3GB-xing.mp3 wav-pipe-ffff.wav wav-size-0.wav
    wav-odd-chunk-padded.wav wav-odd-chunk-no-pad.wav ms-adpcm.wav ima-adpcm-sox.wav
    wav-6ch-48k.wav wav-6ch-48k-sox.wav)

value() { grep -m1 "^$1=" | cut -d= -f2-; }

# The length ffmpeg decodes, to the hundredth of a second; libmad's (sox) for free format,
# which ffmpeg cannot decode.
decoded() {
    local time
    time=$(ffmpeg -nostdin -v quiet -stats -i "$1" -f null - 2>&1 | tr '\r' '\n' |
        sed -n 's/.*time=\([0-9:.]*\).*/\1/p' | tail -1 |
        awk -F: 'NF == 3 { printf "%.2f", $1 * 3600 + $2 * 60 + $3 }') || true
    if [[ -z "$time" ]]; then
        time=$(sox "$1" -n stat 2>&1 | awk '/^Length/ { printf "%.2f", $3 }') || true
    fi
    echo "${time:-none}"
}

echo "| Song | Size | ZEL Mp3 info: Seconds, kbits, Hz, CHANNELS | Details: LengthText, BitRateText, ModeText | ffprobe: length, kbit/s | mediainfo: length, kbit/s | TagLib: length, kbit/s | Decoded | Agree |"
echo "|---|---|---|---|---|---|---|---|---|"
status=0
for song in "${songs[@]}"; do
    [[ -e "$song" && "$song" == $only ]] || continue
    info=$("$tool" info "$song")
    details=$("$tool" details "$song")
    seconds=$(value Seconds <<<"$info")
    hz=$(value Hz <<<"$info")
    kbits=$(value kbits <<<"$info")
    channels=$(value CHANNELS <<<"$info")
    length_text=$(value LengthText <<<"$details")
    frequency_text=$(value FrequencyText <<<"$details")
    bit_rate_text=$(value BitRateText <<<"$details")
    mode_text=$(value ModeText <<<"$details")
    probe_length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$song" || echo none)
    probe_rate=$( (ffprobe -v error -show_entries format=bit_rate -of csv=p=0 "$song" || true) |
        awk '{ printf "%d", $1 / 1000 }')
    probe_hz=$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate \
        -of default=noprint_wrappers=1:nokey=1 "$song" || true)
    if [[ "$probe_hz" == 0 ]]; then
        probe_hz=$(soxi -r "$song") # ffprobe tells no rate of free format
    elif [[ -z "$probe_hz" ]]; then
        probe_hz=$(mediainfo --Inform='Audio;%SamplingRate%' "$song") # nor of that WAV
    fi
    media_length=$(mediainfo --Inform='General;%Duration%' "$song" |
        awk '{ printf "%.3f", $1 / 1000 }')
    media_rate=$(mediainfo --Inform='Audio;%BitRate%' "$song" | awk '{ printf "%d", $1 / 1000 }')
    read -r _ taglib_length taglib_rate _ <<<"$("$taglib" length "$song")"
    decoded_length=$(decoded "$song")
    # No decoder here plays a WAV whose odd chunk lacks its pad byte: TagLib's length
    # stands in.
    reference=$decoded_length
    [[ "$reference" == none ]] && reference=$taglib_length
    agree=$(awk -v s="$seconds" -v d="$reference" -v h="$hz" -v ph="$probe_hz" \
        -v lt="$length_text" -v ft="$frequency_text" -v k="$kbits" -v bt="$bit_rate_text" '
        BEGIN {
            diff = s - d; if (diff < 0) diff = -diff
            tolerance = d > 50 ? d * 0.02 : 1
            ok = diff <= tolerance && h == ph && lt == s " seconds" && ft == h " Hz" && bt + 0 == k
            print ok ? "yes" : "NO"
        }')
    [[ "$agree" == yes ]] || status=1
    size=$(stat -c %s "$song")
    echo "| $song | $size | $seconds s, $kbits, $hz, $channels | $length_text, $bit_rate_text,$mode_text | ${probe_length} s, $probe_rate | ${media_length} s, $media_rate | ${taglib_length} s, $taglib_rate | ${decoded_length} s | $agree |"
done
exit "$status"
