#!/usr/bin/env bash
# Builds with warnings as errors and runs every test twice: in an optimised build, and in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"

status=0
for build in check sanitize; do
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOLYPULSE_WERROR=ON)
    [ "$build" = sanitize ] && options+=(-DPOLYPULSE_SANITIZE=ON)
    echo "== $build build"
    cmake -S "$root" -B "$root/build/$build" "${options[@]}" >/dev/null
    cmake --build "$root/build/$build" -j "$(nproc)"
    ctest --test-dir "$root/build/$build" --output-on-failure -j "$(nproc)" || status=1
done
exit "$status"
