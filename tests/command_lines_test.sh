#!/usr/bin/env bash
# Every script and tool of the repository, given --help, an unknown option, an option without its
# value or a number that makes no sense for it: --help prints the usage on standard output alone
# and ends with 0; the others name what is wrong on standard error alone and end with 2. In no
# case may one of them install, build or
# run anything: they run with a PATH whose first directory holds stand-ins for every command that
# would (apt-get, sudo, cmake, Xvfb, ...), which note their call and fail.
#
#   tests/command_lines_test.sh SOURCE_DIR [CHORD_SOAK]
set -uo pipefail

source_dir=$1
chord_soak=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
for command in apt apt-get sudo dpkg dpkg-query dpkg-buildflags cmake ctest cpack make c++ g++ \
    Xvfb xdotool xwd convert lintian gnuplot man desktop-file-validate gcov; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\necho "stand-in: %s must not run here" >&2\nexit 97\n' \
        "$command" "$work/calls" "$command" >"$work/bin/$command"
    chmod +x "$work/bin/$command"
done

# command (from the source directory) | arguments | status | on standard output | on standard
# error. The outputs are extended regular expressions, "-" for nothing at all.
cases=(
    "scripts/run.sh|--help|0|scripts/run.sh|-"
    "scripts/run.sh|--no-such-option|2|-|--no-such-option"
    "scripts/run.sh|extra|2|-|extra"
    "scripts/test.sh|--help|0|scripts/test.sh|-"
    "scripts/test.sh|--package --no-such-option|2|-|--no-such-option"
    "scripts/branch-coverage.sh|--help|0|scripts/branch-coverage.sh|-"
    "scripts/branch-coverage.sh|--no-such-option|2|-|--no-such-option"
    "scripts/branch-coverage.sh|extra|2|-|extra"
    "scripts/install-deps.sh|--help|0|scripts/install-deps.sh|-"
    "scripts/install-deps.sh|cmake --no-such-option|2|-|--no-such-option"
    "scripts/package.sh|--help|0|scripts/package.sh|-"
    "scripts/package.sh|--no-such-option|2|-|--no-such-option"
    "scripts/package-check.sh|--help|0|scripts/package-check.sh|-"
    "scripts/package-check.sh|--no-such-option|2|-|--no-such-option"
    "scripts/with-xvfb.sh|--help|0|scripts/with-xvfb.sh|-"
    "scripts/with-xvfb.sh|--no-such-option|2|-|--no-such-option"
    "scripts/with-xvfb.sh||2|-|scripts/with-xvfb.sh .*COMMAND"
    "tools/capture|--help|0|tools/capture|-"
    "tools/capture|--no-such-option|2|-|--no-such-option"
    "tools/capture|--seconds 2 --output|2|-|--output needs a value"
    "tools/capture|--seconds 0|2|-|^tools/capture: --seconds must be a number above 0, not 0$"
    "tools/capture|--seconds abc|2|-|--seconds must be a number above 0, not abc"
    "tools/capture|--seconds -1|2|-|--seconds must be a number above 0, not -1"
    "tools/capture|--fps 0|2|-|--fps must be a whole number above 0, not 0"
    "tools/capture|--fps 2.5|2|-|--fps must be a whole number above 0, not 2.5"
    "tools/capture|--gif-width -320|2|-|--gif-width must be a whole number above 0, not -320"
    "tools/capture|--gif-colors many|2|-|--gif-colors must be a whole number above 0, not many"
    "tools/capture|--seconds 0.01 --fps 1|2|-|gives no grab"
    "tools/capture|--gif-width 99999999999999999999|2|-|^tools/capture: --gif-width must be a whole number from 1 to 640, not 99999999999999999999$"
    "tools/capture|--gif-width 100000|2|-|--gif-width must be a whole number from 1 to 640, not 100000"
    "tools/capture|--gif-colors 257|2|-|--gif-colors must be a whole number from 1 to 256, not 257"
    "tools/capture|--seconds 99999999999999999999|2|-|^tools/capture: --seconds must be a number above 0, at most 600, not 99999999999999999999$"
    "tools/capture|--fps 99999999999999999999|2|-|^tools/capture: --fps must be a whole number from 1 to 50, not 99999999999999999999$"
    "tools/capture|--seconds 600 --fps 50|2|-|gives 30000 grabs of the window; at most 3000"
    "tools/frame-cost|--help|0|tools/frame-cost|-"
    "tools/frame-cost|--no-such-option|2|-|--no-such-option"
    "tools/frame-cost|many|2|-|FRAMES"
    "tools/frame-cost|0|2|-|FRAMES must be a whole number above 0, not 0"
    "tools/frame-cost|-5|2|-|FRAMES must be a whole number above 0, not -5"
    "tools/frame-cost|99999999999999999999|2|-|^tools/frame-cost: FRAMES must be a whole number from 1 to 10000000, not 99999999999999999999$"
    "tools/frame-cost|10000001 --docs|2|-|FRAMES must be a whole number from 1 to 10000000, not 10000001"
    "tools/memory-sweep|--help|0|tools/memory-sweep|-"
    "tools/memory-sweep|--no-such-option|2|-|--no-such-option"
    "tools/memory-sweep|--from|2|-|--from needs a value"
    "tools/memory-sweep|--from --to 20000|2|-|--from needs a value"
    "tools/memory-sweep|--from 0|2|-|--from must be a whole number above 0, not 0"
    "tools/memory-sweep|--to 3e4|2|-|--to must be a whole number above 0, not 3e4"
    "tools/memory-sweep|--step -500|2|-|--step must be a whole number above 0, not -500"
    "tools/memory-sweep|--seconds 0.0|2|-|--seconds must be a number above 0, not 0.0"
    "tools/memory-sweep|--from 30000 --to 20000|2|-|--from 30000 is above --to 20000"
    "tools/memory-sweep|--to 99999999999999999999|2|-|^tools/memory-sweep: --to must be a whole number from 1 to 16777216, not 99999999999999999999$"
    "tools/memory-sweep|--from 16777217|2|-|--from must be a whole number from 1 to 16777216, not 16777217"
    "tools/memory-sweep|--step 99999999999999999999|2|-|--step must be a whole number from 1 to 16777216"
    "tools/memory-sweep|--seconds 601|2|-|--seconds must be a number above 0, at most 600, not 601"
    ".ci/run|--help|0|\\.ci/run|-"
    ".ci/run|--no-such-option|2|-|--no-such-option"
    "bench/run.sh|--help|0|bench/run.sh|-"
    "bench/run.sh|--no-such-option|2|-|--no-such-option"
    "bench/ledger.sh|--help|0|bench/ledger.sh|-"
    "bench/ledger.sh|--no-such-option|2|-|--no-such-option"
)
if [ -n "$chord_soak" ]; then
    cases+=(
        "$chord_soak|--help|0|polypulse_chord_soak|-"
        "$chord_soak|--no-such-option|2|-|--no-such-option"
        "$chord_soak|--segments=|2|-|--segments needs a whole number"
    )
fi

# Whether the text is empty ("-") or matches the expression.
holds() {
    local text=$1 expected=$2
    if [ "$expected" = - ]; then [ -z "$text" ]; else grep -Eq -- "$expected" <<<"$text"; fi
}

failed=0
for entry in "${cases[@]}"; do
    IFS='|' read -r command arguments status expected_out expected_err <<<"$entry"
    read -ra argv <<<"$arguments"
    rm -f "$work/calls"
    (cd "$source_dir" && PATH="$work/bin:/usr/bin:/bin" "$command" "${argv[@]}") \
        >"$work/out" 2>"$work/err"
    got=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
    wrong=()
    [ "$got" = "$status" ] || wrong+=("status $got, wants $status")
    holds "$out" "$expected_out" || wrong+=("standard output does not hold: $expected_out")
    holds "$err" "$expected_err" || wrong+=("standard error does not hold: $expected_err")
    [ ! -e "$work/calls" ] || wrong+=("it ran: $(tr '\n' ';' <"$work/calls")")
    if [ ${#wrong[@]} -eq 0 ]; then
        echo "ok      $command $arguments"
    else
        failed=$((failed + 1))
        echo "FAILED  $command $arguments"
        printf '        %s\n' "${wrong[@]}"
        printf '        standard output: %s\n' "$out"
        printf '        standard error: %s\n' "$err"
    fi
done
echo "$((${#cases[@]} - failed)) of ${#cases[@]} command lines handled as they should be"
[ "$failed" -eq 0 ]
