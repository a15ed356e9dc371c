#!/usr/bin/env bash
# Builds the optimised program and runs it on the current display. Esc ends it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DPOLYPULSE_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j "$(nproc)"
exec "$root/build/release/polypulse"
