#!/usr/bin/env bash
# Lists the branches of src/fast_draw/ and src/raster/ (their headers too) that no test takes.
# Builds unit_tests, display_tests and allocation_tests in build/coverage, unoptimised and with
# --coverage and the assertions on, runs them (the last two in an Xvfb of their own, as the test
# command does) and reads the counts with the compiler's own gcov. Left out: the end-to-end tests,
# which draw only the frames of a real run, in a program built without counts, and the checks of
# the build, the command lines and the install, which draw nothing.
#
# Prints one line per branch never taken, `FILE:LINE: branch K of N never taken (line run C
# times): SOURCE`, or `(line never run)`, K counting the branches of the line in gcov's order,
# its calls left out; where the line is in more than one function (a template's instances, a
# lambda) it says in which of them. Then the count per file. The edges by which an exception
# would leave a call are counted apart, not listed: these folders neither throw nor catch one.
# Ends with 0 once the list is printed, whatever it holds, and with 1 if the build or a test
# fails.
#
#   scripts/branch-coverage.sh [--help]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/options.sh"
options_none "$@"
"$root/scripts/install-deps.sh"

build="$root/build/coverage"
test_programs=(unit_tests display_tests allocation_tests)
echo "== build"
# Unoptimised, so that every branch gcov counts is one the source shows.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=--coverage \
    -DCMAKE_EXE_LINKER_FLAGS=--coverage -DCMAKE_SHARED_LINKER_FLAGS=--coverage \
    -DCMAKE_MODULE_LINKER_FLAGS=--coverage -DPOLYPULSE_WERROR=ON -DPOLYPULSE_ASSERTIONS=ON \
    -DPOLYPULSE_TESTS=ON -DPOLYPULSE_BENCHMARKS=OFF >/dev/null || exit 1
# The build's own status (make's is 2) would read as a wrong command line.
cmake --build "$build" -j 2 --target "${test_programs[@]}" || exit 1

# Counts left from an earlier run would add to this one's, or no longer match rebuilt objects.
find "$build" -name '*.gcda' -delete

echo "== tests"
# Unoptimised, the unit tests take minutes in one process: two shards, one a core. Each process
# adds its counts to the same files as it ends; libgcov locks them meanwhile.
export GTEST_BRIEF=1 GTEST_TOTAL_SHARDS=2
# A background job of a script ignores Ctrl-C: the shards are stopped, by PID, if this ends first.
shards=()
trap 'for shard in "${shards[@]}"; do kill "$shard" 2>/dev/null || true; done' EXIT
for index in 0 1; do
    GTEST_SHARD_INDEX=$index "$build/tests/unit_tests" &
    shards+=($!)
done
status=0
for shard in "${shards[@]}"; do
    wait "$shard" || status=1
done
shards=()
unset GTEST_TOTAL_SHARDS
"$root/scripts/with-xvfb.sh" "$build/tests/display_tests" || status=1
"$root/scripts/with-xvfb.sh" "$build/tests/allocation_tests" || status=1
if [ "$status" -ne 0 ]; then
    echo "branch-coverage.sh: a test failed; its counts would describe a broken build" >&2
    exit 1
fi

# The gcov of the compiler that built the objects: another version cannot read their notes.
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
gcov=gcov-$("$cxx" -dumpversion)
command -v "$gcov" >/dev/null || gcov=gcov

echo "== branches never taken"
# A header's inline functions and a template's instances are compiled into every object that
# uses them, so every test program's objects are read: a branch counts as taken if any copy took
# it. One gcov run over them all writes one report per source.
object_dirs=("$build/CMakeFiles/polypulse_core.dir")
for program in "${test_programs[@]}"; do
    object_dirs+=("$build/tests/CMakeFiles/$program.dir")
done
mapfile -t objects < <(find "${object_dirs[@]}" -name '*.gcno' | sort)
reports="$build/gcov"
rm -rf "$reports"
mkdir "$reports"
(cd "$reports" && "$gcov" --branch-probabilities --branch-counts --demangled-names \
    --preserve-paths --source-prefix "$root" --relative-only "${objects[@]}" >gcov.log 2>&1) || {
    echo "branch-coverage.sh: $gcov failed:" >&2
    tail -n 20 "$reports/gcov.log" >&2
    exit 1
}

shopt -s nullglob
sources=("$reports"/src#fast_draw#*.gcov "$reports"/src#raster#*.gcov)
[ ${#sources[@]} -gt 0 ] || { echo "branch-coverage.sh: gcov wrote no report" >&2; exit 1; }

# A report holds each source line with its count, then its branches ("branch  3 taken 0",
# "branch  3 never executed", with " (fallthrough)" or " (throw)"), numbered together with the
# line's calls. A line in more than one function shows, after the function, a block per function
# ("----" and the function's name), each with its own branches; the lines of a single function
# carry theirs straight away.
awk -v reports="${reports#"$root"/}" '
function short_name(name,    i, depth, c, cut) {
    # "int (anonymous namespace)::first_bare<4>(unsigned char const*, int)" -> "first_bare<4>"
    depth = 0
    for (i = length(name); i > 0; i--) {
        c = substr(name, i, 1)
        if (c == ")") depth++
        else if (c == "(" && --depth == 0) { name = substr(name, 1, i - 1); break }
    }
    depth = 0
    cut = 0
    for (i = 1; i <= length(name); i++) {
        c = substr(name, i, 1)
        if (c == "<" || c == "(") depth++
        else if (c == ">" || c == ")") depth--
        else if (c == " " && depth == 0) cut = i
    }
    name = substr(name, cut + 1)
    sub(/^\(anonymous namespace\)::/, "", name)
    return name
}
FNR == 1 {
    file = $0
    sub(/^ *-: *0:Source:/, "", file)
    files[++nfiles] = file
    block = ""
    after_rule = 0
}
/^------------------$/ { after_rule = 1; next }
after_rule && /^ *[-#=0-9*]+: *[0-9]+:/ { block = "" }
after_rule && !/^ *[-#=0-9*]+: *[0-9]+:/ {
    # The block of a function; its copies from other objects have the same name.
    block = $0
    sub(/:$/, "", block)
    after_rule = 0
    next
}
{ after_rule = 0 }
/^function / {
    if (block == "") {
        current = $0
        sub(/^function /, "", current)
        sub(/ called [0-9]+ returned .*$/, "", current)
    }
    next
}
/^ *[-#=0-9*]+: *[0-9]+:/ {
    split($0, field, ":")
    line = field[2] + 0
    run = field[1]
    gsub(/[ *]/, "", run)
    text = $0
    sub(/^[^:]*:[^:]*:/, "", text)
    sub(/^[ \t]+/, "", text)
    sub(/[ \t]+$/, "", text)
    source[file, line] = text
    function_name = (block == "") ? current : block
    k = 0
    line_run = (run ~ /^[0-9]+$/) ? run + 0 : 0
    next
}
/^branch / {
    ++k
    key = file SUBSEP line SUBSEP function_name
    if (!(key in branches)) {
        branches[key] = 0
        keys[++nkeys] = key
    }
    if (k > branches[key]) branches[key] = k
    if (k == 1) runs[key] += line_run
    if ($0 ~ /\(throw\)/) throw[key, k] = 1
    if ($0 ~ / taken [1-9]/) taken[key, k] = 1
    next
}
END {
    # The instances of a template, or the copies of one line in a lambda and its function, are told
    # apart only where they differ: a branch is listed once, with the instances that never take it
    # named unless that is all of them.
    for (i = 1; i <= nkeys; i++) {
        split(keys[i], part, SUBSEP)
        f = part[1]; l = part[2]; fn = part[3]; n = branches[keys[i]]
        for (b = 1; b <= n; b++) {
            g = f SUBSEP l SUBSEP n SUBSEP b
            if (!(g in instances)) groups[++ngroups] = g
            instances[g]++
            if ((keys[i], b) in throw) is_throw[g] = 1
            if ((keys[i], b) in taken) continue
            untaken[g]++
            untaken_runs[g] += runs[keys[i]]
            names[g] = names[g] (untaken[g] > 1 ? ", " : "") short_name(fn)
        }
    }
    order = "sort -s -t: -k1,1 -k2,2n"
    for (i = 1; i <= ngroups; i++) {
        g = groups[i]
        split(g, part, SUBSEP)
        f = part[1]; l = part[2]; n = part[3]; b = part[4]
        if (g in is_throw) {
            if (g in untaken) exceptions[f]++
            continue
        }
        total[f]++
        if (!(g in untaken)) continue
        missed[f]++
        text = source[f, l]
        if (text ~ /^assert\(/) asserted[f]++
        if (instances[g] == 1) which = ""
        else if (untaken[g] == instances[g]) which = " in any of its " instances[g] " instances"
        else if (untaken[g] <= 3) which = " in " names[g] " (of " instances[g] " instances)"
        else which = " in " untaken[g] " of its " instances[g] " instances"
        where = (untaken_runs[g] > 0) ? "line run " untaken_runs[g] " times" : "line never run"
        if (length(text) > 70) text = substr(text, 1, 67) "..."
        printf "%s:%d: branch %d of %d never taken%s (%s): %s\n", f, l, b, n, which, where, text | order
    }
    close(order)
    print ""
    print "== per file: branches never taken, of all; exception edges never taken, not listed"
    for (i = 1; i <= nfiles; i++) {
        f = files[i]
        if (total[f] == 0) continue
        printf "%-32s %4d of %4d", f, missed[f], total[f]
        if (asserted[f] > 0) printf ", %d on assert lines", asserted[f]
        if (exceptions[f] > 0) printf "; %d exception edges", exceptions[f]
        printf "\n"
        all_missed += missed[f]; all_total += total[f]
        all_asserted += asserted[f]; all_exceptions += exceptions[f]
    }
    printf "%-32s %4d of %4d, %d on assert lines; %d exception edges\n", "all", all_missed, \
        all_total, all_asserted, all_exceptions
    print "gcov'"'"'s annotated sources: " reports
}' "${sources[@]}"
