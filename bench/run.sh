#!/usr/bin/env bash
# Builds the benchmarks in the optimised (Release) build and runs them in their own Xvfb: the
# gradient needs the program's 640 x 480 mode. Ends with each draw's time as a ratio to its
# floor. Extra arguments go to Google Benchmark (e.g. --benchmark_filter=Polygon).
#
# Five repetitions of each benchmark, randomly interleaved so that a slow spell of the machine
# does not fall on one benchmark alone; the medians count. The figures of 1000 vertices take
# seconds a draw, so a full run takes a few minutes.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPOLYPULSE_BENCHMARKS=ON \
    -DPOLYPULSE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target polypulse_bench

echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores"
exec "$root/scripts/with-xvfb.sh" "$build/bench/polypulse_bench" \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true "$@"
