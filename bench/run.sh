#!/usr/bin/env bash
# Builds the benchmarks in the optimised (Release) build and runs them in their own Xvfb: the
# gradient needs the program's 640 x 480 mode. Every draw of the program runs beside its plain
# counterpart (the library calls the design describes, the baseline), and the run ends with a
# table of speed-ups, plain time / draw time. Extra arguments go to Google Benchmark (e.g.
# --benchmark_filter=Gradient).
#
# Five repetitions of each benchmark, randomly interleaved so that a slow spell of the machine
# does not fall on one benchmark alone; the medians count. The plain figure of 2000 vertices
# takes about 25 s a draw, so its two benchmarks run three repetitions; whole frames run a fixed
# number of consecutive frames (two at 1000 vertices). A full run takes about five minutes, most
# of them in the plain figures of 1000 and 2000 vertices.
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
