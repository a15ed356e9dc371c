#!/usr/bin/env bash
# Builds the Debian package from a clean optimised build, without tests, and prints its path:
# build/package/polypulse_<version>_<arch>.deb. The path is all it writes on standard output, so
# `deb=$(scripts/package.sh)` works; the build's progress goes to standard error.
#
#   scripts/package.sh [--help]
#
# Compiled with Debian's own build flags (dpkg-buildflags: -O2 and all the hardening); CPack
# strips the binary and works out the package's dependencies with dpkg-shlibdeps.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/options.sh"
options_none "$@"
build="$root/build/package"
exec 3>&1 1>&2
"$root/scripts/install-deps.sh"
# dpkg-shlibdeps comes with dpkg-dev; CPack picks out the binaries to give it with `file`.
"$root/scripts/install-deps.sh" dpkg-dev file

rm -rf "$build"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The optimisation is Debian's -O2 from those flags, not the -O3 of CMake's Release flags. CMake
# reads no CPPFLAGS of its own accord; _FORTIFY_SOURCE is among them.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
        -DPOLYPULSE_TESTS=OFF >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
(cd "$build" && cpack >/dev/null)

packages=("$build"/polypulse_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || {
    echo "package: expected one polypulse_*.deb in $build" >&2
    exit 1
}
echo "${packages[0]}" >&3
