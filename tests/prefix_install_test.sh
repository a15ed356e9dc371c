#!/usr/bin/env bash
# `cmake --install` under a prefix of the user's choosing, as the README gives it for ~/.local:
# the manual page names the documents under that prefix, and they are there; the README's removal
# then leaves nothing behind, neither a file nor a folder that the install made.
#
#   tests/prefix_install_test.sh BUILD_DIR
set -uo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The prefix's parent holds something else, so that removing the folders stops there.
touch "$work/other"
prefix="$work/prefix"

failed=0
check() {
    if [ "$2" = "$3" ]; then echo "ok      $1"; else
        echo "FAILED  $1: got \"$2\", wants \"$3\""
        failed=1
    fi
}

cmake --install "$build" --prefix "$prefix" >/dev/null || {
    echo "FAILED  cmake --install"
    exit 1
}
manifest="$build/install_manifest.txt"

page="$prefix/share/man/man6/polypulse.6.gz"
named=$(zcat "$page" | grep -o '/[^ ]*/doc/polypulse/[^ ]*' | sort -u)
docs="$prefix/share/doc/polypulse"
check "the documents the manual page names" "$named" \
    "$(printf '%s\n' "$docs/changelog.gz" "$docs/copyright")"
for file in $named; do
    check "$file is installed" "$([ -f "$file" ] && echo yes)" yes
done

# The README's removal, word for word but for the build folder.
xargs rm <"$manifest"
xargs dirname <"$manifest" | sort -u | xargs rmdir -p --ignore-fail-on-non-empty 2>/dev/null
check "what is left under the prefix" "$(find "$prefix" 2>/dev/null)" ""
check "the prefix's parent" "$(ls -A "$work")" other
exit "$failed"
