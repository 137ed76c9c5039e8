#!/usr/bin/env bash
# Sets up the machine, builds, and starts the player in the folder it is called from, as
# the desktop's menu starts it in the home folder. Arguments go to the player. A first
# start shows that folder when it holds songs, else the desktop's Music folder; a few short
# demo songs to try it on are made in build/demo-songs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
"$root/scripts/make-demo-songs.sh" "$root/build/demo-songs"
exec "$root/build/bin/zelmp3" "$@"
