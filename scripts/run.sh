#!/usr/bin/env bash
# Sets up the machine, builds, and starts the player. Arguments go to the player.
# A first run shows the user's music folder when it holds songs, else a few demo songs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"

has_songs() {
    [[ -d "$1" ]] && find "$1" -maxdepth 1 -type f \
        \( -iname '*.mp3' -o -iname '*.wav' -o -iname '*.wma' \) -print -quit | grep -q .
}

music=""
if command -v xdg-user-dir >/dev/null; then
    music="$(xdg-user-dir MUSIC 2>/dev/null || true)"
fi
[[ -n "$music" && "$music" != "$HOME" ]] || music="$HOME/Music"
if ! has_songs "$music"; then
    music="$root/build/demo-songs"
    "$root/scripts/make-demo-songs.sh" "$music"
fi
cd "$music"
exec "$root/build/bin/zelmp3" "$@"
