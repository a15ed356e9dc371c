#!/usr/bin/env bash
# The real program under the address-space limits where the graphics mode fails for want of
# memory: there the library's shut-down, which runs after the failure's line, once waited for
# the X server for ever, or met the connection's loss and added a second line. No run may hang
# there, and every run that ends with 255 says one line.
#
# Where that band lies moves a little from build to build, so a coarse sweep first finds where the
# library starts at all (below it: "Cannot start the Allegro library"); fine sweeps round that
# edge follow, each through tools/memory-sweep and so in a fresh Xvfb. An abort inside Xlib, which
# the manual page's BUGS names, is counted and shown but is not this test's fault.
#
#   tests/memory_band_test.sh SOURCE_DIR PROGRAM [SWEEPS]
set -uo pipefail

source_dir=$1
program=$2
sweeps=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every run in the band fails at start-up, so Esc is never needed; the packages the tool would
# install count as installed.
mkdir "$work/bin"
printf '#!/bin/sh\necho "install ok installed"\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xdotool"
chmod +x "$work/bin/dpkg-query" "$work/bin/xdotool"
sweep() {
    PATH="$work/bin:$PATH" "$source_dir/tools/memory-sweep" --program "$program" --seconds 0.2 \
        "$@" 2>&1
}

sweep --from 18000 --to 25000 --step 250 >"$work/coarse"
edge=$(awk '/^[0-9]/ && !/Cannot start the Allegro library/ { print $1; exit }' "$work/coarse")
if [ -z "$edge" ]; then
    echo "FAILED  no limit from 18000 to 25000 KiB lets the library start:"
    cat "$work/coarse"
    exit 1
fi
echo "the library starts from about $edge KiB"

failed=0
mode_failures=0
for ((run = 1; run <= sweeps; run++)); do
    sweep --from $((edge - 250)) --to $((edge + 250)) --step 10 >"$work/fine"
    mode_failures=$((mode_failures + $(grep -c 'Can not create XImage' "$work/fine")))
    # Rows: the limit, the status, the lines on standard error joined by "|".
    hung=$(awk '$2 == "hung"' "$work/fine")
    two_lines=$(awk '$2 == 255 && /\|/' "$work/fine")
    aborts=$(awk '$2 == 134' "$work/fine" | wc -l)
    others=$(awk '/^[0-9]/ && $2 != 255 && $2 != 134 && $2 != "hung"' "$work/fine")
    echo "sweep $run: $(grep -c '^[0-9]' "$work/fine") runs, $aborts aborted in a library"
    for found in "$hung" "$two_lines" "$others"; do
        [ -z "$found" ] && continue
        echo "FAILED  sweep $run:"
        echo "$found"
        failed=1
    done
    # The tool's word on a hung run: where its threads wait.
    [ -z "$hung" ] || grep -v -e '^[0-9]' -e '^KiB' "$work/fine"
done
# The band must have been met, or nothing here was tried.
if [ "$mode_failures" -eq 0 ]; then
    echo "FAILED  no run failed at the graphics mode (\"Can not create XImage\"):"
    cat "$work/fine"
    failed=1
fi
exit "$failed"
