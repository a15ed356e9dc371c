#!/usr/bin/env bash
# tools/memory-sweep's table holds its heading and one row per limit, and nothing else, even when
# a run is killed by a signal, which bash notes on its standard error ("Aborted"): here the
# program is a stand-in that aborts at once, at two limits. The tool runs for real, in the Xvfb it
# starts; the packages it would install count as installed, and xdotool is a stand-in, as the
# stand-in program has no window to take Esc.
#
#   tests/memory_sweep_rows_test.sh SOURCE_DIR
set -uo pipefail

source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
printf '#!/bin/sh\necho "install ok installed"\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xdotool"
printf '#!/bin/sh\nkill -ABRT $$\n' >"$work/aborts"
chmod +x "$work/bin/dpkg-query" "$work/bin/xdotool" "$work/aborts"

PATH="$work/bin:$PATH" "$source_dir/tools/memory-sweep" --program "$work/aborts" \
    --from 64000 --to 64500 --step 500 --seconds 0.1 >"$work/out" 2>"$work/err"
status=$?

failed=0
expect() {
    if [ "$2" = "$3" ]; then echo "ok      $1"; else
        echo "FAILED  $1: got \"$2\", wants \"$3\""
        failed=1
    fi
}
expect "exit status (the aborted runs are marked)" "$status" 1
expect "standard error" "$(cat "$work/err")" ""
expect "the table" "$(sed 's/ *$//' "$work/out")" "$(printf '%s\n' \
    "KiB       status   standard error" \
    "64000     134       <-" \
    "64500     134       <-")"
exit "$failed"
