#!/usr/bin/env bash
# What the scripts and tools do with their settings, beyond the command line: CMake's own
# CMAKE_BUILD_PARALLEL_LEVEL sets how many jobs every build (and scripts/test.sh's tests) runs;
# tools/frame-cost draws its picture under build/bench unless told --docs; scripts/install-deps.sh
# as a user without root or sudo says that it needs them, and installs nothing.
#
# They run from a copy of the repository's scripts and tools, with stand-ins first on the PATH
# for the commands they would build or run with (cmake, ctest, gnuplot, Xvfb, ...), which note
# their calls; the frame-cost binary is a stand-in too.
#
#   tests/script_settings_test.sh SOURCE_DIR
set -uo pipefail

source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

clone="$work/clone"
mkdir -p "$clone/docs" "$clone/build/bench/bench"
cp -r "$source_dir/scripts" "$source_dir/tools" "$clone/"

bin="$work/bin"
mkdir "$bin"
calls="$work/calls"
# Notes its name and arguments, one line a call, and succeeds.
for command in cmake ctest apt-get gnuplot; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$command" "$calls" >"$bin/$command"
done
printf '#!/bin/sh\necho "install ok installed"\n' >"$bin/dpkg-query"
# An X server that is up at once on display 99 and, like Xvfb, ends with 0 when it is told to.
printf '#!/bin/sh\necho 99 >&3\nsleep 60 &\ntrap '"'"'kill $!; exit 0'"'"' TERM\nwait\n' \
    >"$bin/Xvfb"
# The frame-cost binary: its summary, as the real one prints it, and nothing timed.
printf '#!/bin/sh\necho "program: slowest timed frame of the run: frame 7 (x), work 1.5 ms"\n' \
    >"$clone/build/bench/bench/polypulse_frame_cost"
chmod +x "$bin"/* "$clone/build/bench/bench/polypulse_frame_cost"

failed=0
expect() {
    if grep -Eq -- "$3" <<<"$2"; then echo "ok      $1"; else
        echo "FAILED  $1: wants /$3/ in:"
        sed 's/^/        /' <<<"$2"
        failed=1
    fi
}
expect_not() {
    if grep -Eq -- "$3" <<<"$2"; then
        echo "FAILED  $1: wants no /$3/ in:"
        sed 's/^/        /' <<<"$2"
        failed=1
    else echo "ok      $1"; fi
}
# Runs the command from the clone with the stand-ins; prints the calls they noted.
run() {
    rm -f "$calls"
    (cd "$clone" && env PATH="$bin:/usr/bin:/bin" "$@") >"$work/out" 2>"$work/err"
    echo "status $?"
    cat "$calls" 2>/dev/null
}

cores=$(nproc)
for level in 1 3; do
    expect "scripts/test.sh builds with $level jobs" \
        "$(run env CMAKE_BUILD_PARALLEL_LEVEL=$level scripts/test.sh)" "^cmake --build .* -j $level$"
    expect "scripts/test.sh tests with $level jobs" \
        "$(run env CMAKE_BUILD_PARALLEL_LEVEL=$level scripts/test.sh)" "^ctest .* -j $level$"
    expect "tools/frame-cost builds with $level jobs" \
        "$(run env CMAKE_BUILD_PARALLEL_LEVEL=$level tools/frame-cost 10)" \
        "^cmake --build .* -j $level --target"
done
expect "scripts/test.sh builds with one job a processor by default" \
    "$(run env -u CMAKE_BUILD_PARALLEL_LEVEL scripts/test.sh)" "^cmake --build .* -j $cores$"

calls_made=$(run tools/frame-cost 10)
expect "tools/frame-cost ends well" "$calls_made" "^status 0$"
expect "tools/frame-cost draws in build/bench" "$calls_made" \
    "^gnuplot .*output='$clone/build/bench/frame-cost.png'"
expect "tools/frame-cost says where" "$(cat "$work/out")" "^Picture: build/bench/frame-cost.png$"
calls_made=$(run tools/frame-cost --docs 10)
expect "tools/frame-cost --docs draws in docs" "$calls_made" \
    "^gnuplot .*output='$clone/docs/frame-cost.png'"

# Not root, and no sudo on the PATH: id says user 1000, and the PATH holds only the stand-ins and
# the commands the script needs.
mkdir "$work/user-bin"
printf '#!/bin/sh\necho 1000\n' >"$work/user-bin/id"
printf '#!/bin/sh\nexit 1\n' >"$work/user-bin/dpkg-query"  # every package missing
chmod +x "$work/user-bin"/*
for command in bash env grep dirname basename awk; do
    ln -s "$(command -v "$command")" "$work/user-bin/$command"
done
rm -f "$calls"
(cd "$clone" && env PATH="$work/user-bin" scripts/install-deps.sh cmake) >"$work/out" 2>"$work/err"
status=$?
expect "install-deps without root or sudo ends with 1" "status $status" "^status 1$"
expect "install-deps without root or sudo says so" "$(cat "$work/err")" \
    "^install-deps: installing cmake needs root or sudo, and there is no sudo$"
expect_not "install-deps without root or sudo installs nothing" "$(cat "$calls" 2>/dev/null)" \
    "apt-get"
exit "$failed"
