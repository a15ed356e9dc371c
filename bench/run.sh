#!/usr/bin/env bash
# Builds the benchmarks in the optimised (Release) build and runs them in an Xvfb of their own
# (the gradient needs the program's 640 x 480 mode): each of the program's draws beside its
# plain counterpart, ending with a table of speed-ups. It says at the end how long it took. What
# it measures and how, and what it measured: docs/frame-cost.md.
#
#   bench/run.sh [--benchmark_OPTION=VALUE ...] [--help]
#
# Options go to Google Benchmark, e.g. --benchmark_filter=Gradient, or
# --benchmark_filter='n:(10|100)/' for the small figures; --benchmark_list_tests=true lists the
# benchmarks without running them.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/options.sh"
for argument in "$@"; do
    case "$argument" in
        --benchmark_*) ;;
        *) options_none "$argument" ;;
    esac
done
"$root/scripts/install-deps.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPOLYPULSE_BENCHMARKS=ON \
    -DPOLYPULSE_TESTS=OFF >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target polypulse_bench

echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores"
status=0
"$root/scripts/with-xvfb.sh" "$build/bench/polypulse_bench" \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true "$@" || status=$?
echo "Took $((SECONDS / 60)) min $((SECONDS % 60)) s, the build included"
exit "$status"
