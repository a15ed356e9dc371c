#!/usr/bin/env bash
# Installs whichever of the named Debian packages are missing (by default those in packages.txt,
# which the build, the program and the tests need), as root or through sudo; as another user
# without sudo it says so and ends with 1.
#
#   scripts/install-deps.sh [--help] [PACKAGE...]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/options.sh"
for argument in "$@"; do
    case "$argument" in -*) options_none "$argument" ;; esac
done
if [ $# -gt 0 ]; then
    packages=("$@")
else
    mapfile -t packages < <(grep -v -e '^#' -e '^$' "$here/packages.txt")
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "install-deps: installing ${missing[*]} needs root or sudo, and there is no sudo" >&2
        exit 1
    fi
    as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
