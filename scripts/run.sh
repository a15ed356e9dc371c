#!/usr/bin/env bash
# Installs what the build needs when it is missing, builds the optimised program in
# build/release and runs it on the current display. Hold Esc to end it.
#
#   scripts/run.sh [--help]
#
# With no display (DISPLAY unset, as over ssh or in CI) the window has nowhere to go: the program
# then runs for 5 seconds in a virtual display through tools/capture (which also installs the
# tools it needs to grab the window), and the script says where the pictures went.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/options.sh"
options_none "$@"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DPOLYPULSE_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

if [ -z "${DISPLAY:-}" ]; then
    echo "No display (DISPLAY is not set): running polypulse for 5 seconds in a virtual display" \
         "and capturing its window instead."
    exec "$root/tools/capture" --seconds 5 --program "$root/build/release/polypulse" \
        --output "$root/build/capture"
fi
exec "$root/build/release/polypulse"
