#!/usr/bin/env bash
# The ledger of the figure's draw: for every shortcut it has (src/fast_draw/tuning.h), the
# instructions of one draw built without it over those of the draw with them all, at the states
# bench/run.sh times (the bottom and the top of the pulse at each vertex count), and which paths
# each state took. Builds each variant in build/ledger/<shortcut>, Release, and counts with
# callgrind (installing valgrind first where it is missing), so the figures repeat on any
# machine. Prints a Markdown table; the account in docs/frame-cost.md is its output. Takes some 2
# minutes on 2 cores.
#
#   bench/ledger.sh [--help]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/options.sh"
options_none "$@"
"$root/scripts/install-deps.sh"
"$root/scripts/install-deps.sh" valgrind

shortcuts=(gather interleaved_pairs spread_order adaptive_stop rim_walk first_look pair_table
    fast_acos)
counts=(10 100 300 301 523 524 1000 1001 2000 2001 3152 3153 5200 5201 6107 6108 24000 24001
    96000 96001)
# Without the gather every chord that can land is written whole: past this many vertices one
# draw takes minutes under callgrind, and the ledger leaves it out.
gather_off_up_to=6108

build_variant() {
    local name=$1 flags=""
    [ "$name" = all ] || flags="-DPOLYPULSE_WITHOUT=$name"
    cmake -S "$root" -B "$root/build/ledger/$name" -DCMAKE_BUILD_TYPE=Release \
        -DPOLYPULSE_BENCHMARKS=ON -DPOLYPULSE_TESTS=OFF "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
    cmake --build "$root/build/ledger/$name" --target polypulse_chord_pen_cost \
        -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null
}

# instructions NAME MODE N: one draw's instructions, as callgrind counts them.
instructions() {
    local out
    out=$(mktemp)
    valgrind --tool=callgrind --callgrind-out-file="$out" \
        --toggle-collect='PulsingPolygon::draw_counting(BITMAP*) const' \
        "$root/build/ledger/$1/bench/polypulse_chord_pen_cost" "$2" 32 "$3" >/dev/null 2>&1
    callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
    rm -f "$out"
}

echo "Building $((${#shortcuts[@]} + 1)) variants in build/ledger ..." >&2
for name in all "${shortcuts[@]}"; do
    build_variant "$name"
done

results=$(mktemp)
trap 'rm -f "$results"' EXIT
jobs=()
for name in all "${shortcuts[@]}"; do
    for n in "${counts[@]}"; do
        [ "$name" = gather ] && [ "$n" -gt "$gather_off_up_to" ] && continue
        for mode in draw top; do
            jobs+=("$name $mode $n")
        done
    done
done
echo "Counting ${#jobs[@]} draws with callgrind ..." >&2
export root
export -f instructions
printf '%s\n' "${jobs[@]}" |
    xargs -P "$(nproc)" -I{} bash -c 'set -- {}; echo "$1 $2 $3 $(instructions "$1" "$2" "$3")"' \
        >"$results"

# The paths each state took, from the build with every shortcut.
paths() {
    "$root/build/ledger/all/bench/polypulse_chord_pen_cost" "$1" 32 "$2" | awk '
        /the figure.s draw/ { for (i = 1; i <= NF; i++) { if ($i == "settled") settled = $(i + 1);
                                                          if ($i == "over") over = $(i + 1) } }
        /paths:/ { masks = $6; bare = $8; rim = $13; filled = $16 }
        END { gsub(",", "", settled); gsub(",", "", over); gsub("[()]", "", filled)
              if (masks == 0) printf "whole chords only"
              else printf "gather at %s bare points: %s painted, %s passed over", bare, settled, over
              if (rim > 0) printf "; rim walked%s", (filled > 0 ? ", its list full" : "") }'
}

printf '| n | end | all (M) |'
for name in "${shortcuts[@]}"; do printf ' %s |' "$name"; done
printf ' paths |\n|---|---|---|'
for name in "${shortcuts[@]}"; do printf -- '---|'; done
printf -- '---|\n'
for n in "${counts[@]}"; do
    for mode in draw top; do
        end=$([ "$mode" = draw ] && echo bottom || echo top)
        all=$(awk -v m="$mode" -v n="$n" '$1 == "all" && $2 == m && $3 == n { print $4 }' "$results")
        printf '| %s | %s | %.2f |' "$n" "$end" "$(awk -v a="$all" 'BEGIN { print a / 1e6 }')"
        for name in "${shortcuts[@]}"; do
            off=$(awk -v s="$name" -v m="$mode" -v n="$n" '$1 == s && $2 == m && $3 == n { print $4 }' "$results")
            if [ -z "$off" ]; then
                printf ' — |'
            else
                printf ' %.2f |' "$(awk -v a="$all" -v o="$off" 'BEGIN { print o / a }')"
            fi
        done
        printf ' %s |\n' "$(paths "$mode" "$n")"
    done
done
echo
echo "Each shortcut's column: one draw's instructions built without it, over the build with them all"
echo "(1.00: the shortcut did nothing there). — : not counted (see gather_off_up_to)."
