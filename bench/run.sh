#!/usr/bin/env bash
# Builds the benchmarks in the optimised (Release) build and runs them in their own Xvfb: the
# gradient needs the program's 640 x 480 mode. Every draw of the program runs beside its plain
# counterpart (the library calls the design describes, the baseline), and the run ends with a
# table of speed-ups, plain time / draw time, and with how much more a whole frame's work costs
# at 3152 vertices than at 100. Extra arguments go to Google Benchmark (e.g.
# --benchmark_filter=Gradient, or --benchmark_filter='n:(10|100)/' for the small figures).
#
# The figure's draw passes over what the target holds in the chord colour already, so every
# figure is drawn over its own frame's gradient, restored outside the timing before each draw,
# at the bottom of a pulse (phase:0, the first frame with n vertices) and at its top (phase:1,
# the largest radius of that cycle); a draw is first checked to paint, over that gradient,
# exactly what the library paints (past 3152 vertices, what the chord pen's plain clipped path
# paints for every chord that can land). Whole frames time a fixed run of consecutive frames from
# the bottom of a pulse (40 at 10, 100, 1001, 3152, 6107, 6108, 24 000, 24 001, 96 000 and
# 96 001 vertices, four at 523, two at 1000) and from its top (at most 16), and the run ends with
# the program's frames odd beside even and the worst late frame against the worst early one.
#
# Five repetitions of each benchmark, randomly interleaved so that a slow spell of the machine
# does not fall on one benchmark alone; the medians count. The plain figure of 2000 vertices
# takes 25 to 50 s a draw, so its benchmarks run three repetitions; at 3152 vertices (a plain
# draw there takes minutes) only the program's draws are timed. Reaching 3152 vertices takes
# some 135 000 updates (about 6 s), once per repetition of its frames. A full run takes about
# ten minutes, most of them in the plain figures of 1000 and 2000 vertices.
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
