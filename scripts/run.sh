#!/usr/bin/env bash
# Sets up the machine, builds, and starts the player. Arguments go to the player.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
exec "$root/build/bin/zelmp3" "$@"
