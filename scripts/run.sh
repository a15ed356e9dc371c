#!/usr/bin/env bash
# Builds the optimised program and runs it on the current display. Esc ends it.
#
# With no display (DISPLAY unset, as over ssh or in CI) the window has nowhere to go: the program
# then runs for a few seconds in a virtual display through tools/capture, which saves what the
# window showed and says where.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DPOLYPULSE_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j "$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
    echo "No display (DISPLAY is not set): running polypulse for 5 seconds in a virtual display" \
         "and capturing its window instead."
    exec "$root/tools/capture" --seconds 5 --program "$root/build/release/polypulse" \
        --output "$root/build/capture"
fi
exec "$root/build/release/polypulse"
