#!/usr/bin/env bash
# Builds with warnings as errors and runs every test twice: in build/check, optimised with debug
# information (RelWithDebInfo), and in build/sanitize, the same with AddressSanitizer and
# UndefinedBehaviorSanitizer.
#
# Then, in CI (CI set, as CI sets it) or when asked with --package, builds the Debian package,
# installs it and checks it (scripts/package-check.sh). That stage installs and removes a package
# system-wide, which a developer's own run should not do unasked.
#
#   scripts/test.sh [--package] [--help]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/options.sh"
package=false
case "${CI:-}" in "" | false | 0) ;; *) package=true ;; esac
for argument in "$@"; do
    case "$argument" in
        --package) package=true ;;
        *) options_none "$argument" ;;
    esac
done
"$root/scripts/install-deps.sh"

# CMake's own setting for how many jobs a build runs, here for the tests' too; by default one a
# processor.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
status=0
for build in check sanitize; do
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOLYPULSE_WERROR=ON -DPOLYPULSE_ASSERTIONS=ON)
    [ "$build" = sanitize ] && options+=(-DPOLYPULSE_SANITIZE=ON)
    echo "== $build build"
    cmake -S "$root" -B "$root/build/$build" "${options[@]}" >/dev/null
    cmake --build "$root/build/$build" -j "$jobs"
    ctest --test-dir "$root/build/$build" --output-on-failure -j "$jobs" || status=1
done

if [ "$package" = true ]; then
    echo "== package"
    "$root/scripts/package-check.sh" || status=1
fi
exit "$status"
