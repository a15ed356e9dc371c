#!/usr/bin/env bash
# Builds the Debian package twice, installs it system-wide with apt and checks it as a user would
# meet it: the two builds are the same file byte for byte, `polypulse` found on the PATH runs in
# an X display and ends with status 0 on Esc, `man` shows its page without warnings and the
# documents it points to are there, none of its documents leads into a clone of the repository,
# its desktop entry validates, so does its AppStream metadata, which names that entry, its
# copyright file grants the licence in LICENSE, it recommends the package that provides xmessage,
# lintian finds no error or warning in the package, even pedantic, and `apt-get remove` takes it
# away again.
#
#   scripts/package-check.sh [--help]
#
# Installing a package changes the whole machine, so this needs root or sudo, and scripts/test.sh
# runs it only in CI or when asked (`scripts/test.sh --package`). The package is removed at the
# end unless it was installed before the check began (then the check leaves this build of it).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/options.sh"
options_none "$@"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! sudo -n true 2>/dev/null; then
        echo "package-check: installs a package system-wide, so needs root or sudo" >&2
        exit 1
    fi
    as_root=(sudo)
fi
# Waits for the package database when another apt or dpkg holds it, rather than failing.
apt_get() {
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -y -qq -o DPkg::Lock::Timeout=300 "$@"
}
installed() { dpkg-query -W -f='${Status}' polypulse 2>/dev/null | grep -q 'install ok installed'; }

# Only this check needs these: they stay off the list that every build installs.
"$root/scripts/install-deps.sh" lintian desktop-file-utils man-db xdotool appstream

deb=$(cd "$root" && scripts/package.sh)
echo "package-check: built $deb"
# The same sources make the same package: a second build, from scratch, is compared with the first.
first_build=$(mktemp -d)
cp "$deb" "$first_build/"
first_deb="$first_build/$(basename "$deb")"
deb=$(cd "$root" && scripts/package.sh)
echo "package-check: built $deb again"
sha256sum "$first_deb" "$deb" | sed 's/^/package-check: sha256 /'

was_installed=false
installed && was_installed=true
removed=false
cleanup() {
    if [ "$was_installed" = false ] && [ "$removed" = false ] && installed; then
        apt_get remove polypulse >/dev/null || true
    fi
    rm -rf "$first_build"
}
trap cleanup EXIT
apt_get install "$deb" >/dev/null
installed || { echo "package-check: apt did not install $deb" >&2; exit 1; }

passed=0
failed=0
check() {
    local name=$1
    shift
    if "$@"; then
        echo "package-check: ok      $name"
        passed=$((passed + 1))
    else
        echo "package-check: FAILED  $name"
        failed=$((failed + 1))
    fi
}

# Byte for byte; where they differ, the members of the two and their contents say how.
same_package_from_the_same_sources() {
    cmp "$first_deb" "$deb" && return 0
    diff <(ar tv "$first_deb") <(ar tv "$deb") >&2
    diff <(dpkg-deb -c "$first_deb") <(dpkg-deb -c "$deb") >&2
    return 1
}

on_path() {
    local found
    found=$(command -v polypulse) || { echo "polypulse is not on the PATH ($PATH)" >&2; return 1; }
    dpkg-query -S "$found" >/dev/null 2>&1 || {
        echo "$found, first on the PATH, is not the package's" >&2
        return 1
    }
}

# tools/capture runs the program in an Xvfb of its own, holds Esc once the window shows frames,
# and succeeds only on exit status 0 within its time limits. Given a bare name, it starts the
# program through the PATH; it keeps a picture of the installed program's window.
runs_and_ends_on_esc() {
    "$root/tools/capture" --program polypulse --seconds 2 --output "$root/build/package/capture"
}

# `man` finds the page by name, as `man polypulse` does, and groff's warnings go to stderr.
man_page_renders() {
    local warnings
    warnings=$(MANWIDTH=80 man --warnings polypulse 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$warnings" >&2; return 1; }
    [ "$(man -w polypulse)" = /usr/share/man/man6/polypulse.6.gz ] || {
        echo "man finds $(man -w polypulse), not the package's page in section 6" >&2
        return 1
    }
    # It leaves the rest to the package's documents, which must be there.
    local named
    named=$(zcat /usr/share/man/man6/polypulse.6.gz | grep -o '/usr/share/doc/[^ ]*' |
        sed 's/[.:,]*$//' | sort -u)
    [ -n "$named" ] || { echo "the manual page points to no installed document" >&2; return 1; }
    local file
    for file in $named; do
        [ -f "$file" ] || {
            echo "the manual page points to $file, which is not installed" >&2
            return 1
        }
    done
}

# What the package gives its user to read leads nowhere that only a clone of the repository has:
# no page of docs/, no script, no build directory.
documents_need_no_clone() {
    local clone_path='(^|[^[:alnum:]_/.-])(docs|scripts|tools|bench|build)/|[[:alnum:]_-]+\.md\b'
    local found
    found=$({ zcat /usr/share/man/man6/polypulse.6.gz && cat /usr/share/doc/polypulse/README; } |
        grep -nE "$clone_path") || return 0
    echo "the installed documents point into a clone of the repository:" >&2
    echo "$found" >&2
    return 1
}

desktop_entry_validates() {
    desktop-file-validate /usr/share/applications/polypulse.desktop
}

# What a software centre reads: valid AppStream metadata, with the network checks on, so that
# any address it names must answer as a software centre would fetch it, whose launchable is the
# installed desktop entry.
appstream_metadata_validates() {
    local metainfo
    metainfo=$(dpkg-query -L polypulse | grep '^/usr/share/metainfo/.*\.metainfo\.xml$')
    [ "$(wc -l <<<"$metainfo")" -eq 1 ] && [ -f "$metainfo" ] || {
        echo "the package holds no single metainfo file in /usr/share/metainfo: $metainfo" >&2
        return 1
    }
    appstreamcli validate "$metainfo" >&2 || return 1
    local launchable
    launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
    [ -f "/usr/share/applications/$launchable" ] || {
        echo "$metainfo launches \"$launchable\", which is not installed" >&2
        return 1
    }
}

# The installed copyright file is in Debian's machine-readable format, puts every file under the
# Expat licence (Debian's name for the MIT licence) with the holder that LICENSE names, and
# carries that licence's text word for word as LICENSE has it.
copyright_grants_the_licence() {
    local file=/usr/share/doc/polypulse/copyright
    local format="Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    [ "$(head -n 1 "$file")" = "$format" ] || {
        echo "$file does not begin with the machine-readable format's line" >&2
        return 1
    }
    local holder
    holder=$(sed -n 's/^Copyright (c) //p' "$root/LICENSE")
    [ -n "$holder" ] || { echo "LICENSE names no copyright holder" >&2; return 1; }
    # Paragraphs are separated by blank lines; the one for all files is the one that begins
    # "Files: *".
    local all_files
    all_files=$(awk -v holder="$holder" 'BEGIN { RS = ""; FS = "\n" }
        $1 == "Files: *" {
            for (i = 2; i <= NF; i++) {
                if ($i == "License: Expat") licence = 1
                if (index($i, "Copyright: " holder) == 1) named = 1
            }
        }
        END { print (licence ? "licence" : "no licence") ", " (named ? "holder" : "no holder") }' "$file")
    [ "$all_files" = "licence, holder" ] || {
        echo "$file: the paragraph for all files has $all_files (wants License: Expat," \
             "Copyright: $holder)" >&2
        return 1
    }
    # The licence's own paragraph, its text unindented and its "." lines blank again, is LICENSE
    # from the permission on.
    local granted expected
    granted=$(awk 'BEGIN { RS = ""; FS = "\n" }
        $1 == "License: Expat" { for (i = 2; i <= NF; i++) print $i }' "$file" |
        sed -e 's/^ //' -e 's/^\.$//')
    expected=$(sed -n '/^Permission is hereby granted/,$p' "$root/LICENSE")
    [ -n "$expected" ] || { echo "LICENSE holds no permission notice" >&2; return 1; }
    [ "$granted" = "$expected" ] || {
        echo "$file: the Expat licence's text differs from LICENSE:" >&2
        diff <(echo "$expected") <(echo "$granted") >&2
        return 1
    }
}

# The package recommends whichever package provides xmessage here (why: docs/packaging.md).
recommends_xmessage() {
    local provider recommends
    provider=$(dpkg-query -S /usr/bin/xmessage 2>/dev/null | cut -d: -f1) || true
    [ -n "$provider" ] || { echo "no installed package provides /usr/bin/xmessage" >&2; return 1; }
    recommends=$(dpkg-query -W -f='${Recommends}' polypulse)
    # Names separated by commas (or bars, between alternatives), each perhaps with a version.
    tr ',|' '\n\n' <<<"$recommends" | sed -e 's/(.*)//' -e 's/ //g' | grep -qx "$provider" || {
        echo "it recommends \"$recommends\", not $provider, which provides xmessage" >&2
        return 1
    }
}

# Should a warning ever need overriding, the override goes into a lintian overrides file that
# the package installs, with a comment on why.
lintian_finds_no_error_or_warning() {
    lintian --pedantic --fail-on error,warning,pedantic "$deb"
}

removes() {
    apt_get remove polypulse >/dev/null && removed=true
    ! installed && [ ! -e /usr/bin/polypulse ] && [ ! -e /usr/share/man/man6/polypulse.6.gz ] &&
        [ ! -e /usr/share/applications/polypulse.desktop ] &&
        [ -z "$(ls /usr/share/metainfo/*polypulse* 2>/dev/null)" ]
}

check "two builds of the same sources give the same package" same_package_from_the_same_sources
check "polypulse on the PATH is the package's" on_path
check "it runs in an X display and Esc ends it with 0" runs_and_ends_on_esc
check "its manual page renders without warnings, and what it points to is there" man_page_renders
check "its documents need no clone of the repository" documents_need_no_clone
check "its desktop entry validates" desktop_entry_validates
check "its AppStream metadata validates and launches that entry" appstream_metadata_validates
check "its copyright file grants the MIT (Expat) licence" copyright_grants_the_licence
check "it recommends xmessage's package" recommends_xmessage
check "lintian finds no error or warning, even pedantic" lintian_finds_no_error_or_warning
skipped=0
if [ "$was_installed" = false ]; then
    check "apt-get remove takes it away" removes
else
    echo "package-check: skipped removal: polypulse was installed before the check, and stays"
    skipped=1
fi

echo "package-check: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
