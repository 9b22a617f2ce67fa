#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test:
#   - the pure byte logic natively, under AddressSanitizer and UBSan;
#   - each libFuzzer target for a few seconds (FUZZ_SECONDS, default 5);
#   - the Windows-side tests under Wine, on the real programs;
#   - checks on the program files themselves;
#   - the Debian package: its files, lintian, and a disc made with it.
# Ends with one line "tests: N passed, N failed, N skipped"; exits non-zero
# when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

scripts/setup.sh || exit 1
scripts/build.sh all || exit 1

results=build/test-results
rm -rf "$results"
mkdir -p "$results"
passed=0 failed=0 skipped=0

# What ran the tests: the same sources meet other compilers and another Wine
# on each Debian release.
{
    echo "debian: $(. /etc/os-release && echo "$PRETTY_NAME"), $(cat /etc/debian_version)"
    echo "wine: $(wine --version)"
    # The compiler calls itself "12-posix" or "14-posix": the package says more.
    for arch in i686 x86-64; do
        echo "mingw-w64 gcc ($arch): $(dpkg-query -W -f='${Version}' "g++-mingw-w64-$arch-posix")"
    done
    echo "gcc (native): $(g++ -dumpfullversion)"
    echo "clang (fuzz targets): $(clang++ -dumpversion)"
} >"$results/builds.txt"
cat "$results/builds.txt"

# Tests that may be skipped in CI, each with its reason: any other skip is a
# failure there, since a test that does not run proves nothing. None today.
allowed_skips=()

# Adds test programs' runs to the totals, failing closed: a missing or
# cut-off report, or an exit status that is not 0 with no failure reported,
# is a failure (tests/harness/count_report.py says more). After the pairs,
# --expect NAME for each test that must have run.
count_report() {  # report, exit status[, report, exit status ...][, --expect NAME ...]
    local options=("$@") out name p f s
    [ "${CI:-}" != true ] || options+=(--ci)
    for name in "${allowed_skips[@]}"; do options+=(--allow-skip "$name"); done
    out=$(python3 tests/harness/count_report.py "${options[@]}")
    sed '$d' <<<"$out"
    read -r p f s <<<"$(tail -n 1 <<<"$out")"
    passed=$((passed + ${p:-0})) failed=$((failed + ${f:-1})) skipped=$((skipped + ${s:-0}))
}

# The exit status that run-windows-tests.sh kept beside a report.
kept_status() {  # report
    cat "${1%.xml}.status" 2>/dev/null || echo missing
}

echo "=== native unit tests (AddressSanitizer, UBSan)"
for program in build/native/tests/unit/*_tests; do
    status=0
    "$program" --gtest_output="xml:$results/$(basename "$program").xml" || status=$?
    count_report "$results/$(basename "$program").xml" "$status"
done

echo "=== fuzz targets, ${FUZZ_SECONDS:-5} s each"
for target in build/fuzz/tests/fuzz/*_fuzz; do
    name=$(basename "$target")
    mkdir -p "$results/$name"
    # A target with a seed script starts from what it writes.
    corpus=()
    if [ -x "tests/fuzz/${name%_fuzz}_seeds.sh" ]; then
        mkdir -p "$results/$name/corpus"
        "tests/fuzz/${name%_fuzz}_seeds.sh" "$results/$name/corpus"
        corpus=("$results/$name/corpus")
    fi
    if "$target" -max_total_time="${FUZZ_SECONDS:-5}" -artifact_prefix="$results/$name/" "${corpus[@]}" \
        >"$results/$name/log.txt" 2>&1; then
        echo "ok - $name: $(grep -o 'Done [0-9]* runs' "$results/$name/log.txt")"
        passed=$((passed + 1))
    else
        echo "not ok - $name: see $results/$name/"
        tail -n 30 "$results/$name/log.txt"
        failed=$((failed + 1))
    fi
done

# Every run below makes a prefix of its own, each a copy of one made here:
# wineboot costs minutes where Wine's 32-bit half runs under the emulator.
template=$(mktemp -d /tmp/kestrin-wine-template.XXXXXX)
trap 'rm -rf "$template"' EXIT
# Without it every run below would make its own, or copy a half-made one.
(source scripts/wine-prefix.sh && make_wine_template "$template") ||
    { echo "test.sh: no Wine prefix could be made: the tests under Wine cannot run" >&2; exit 1; }
export KESTRIN_WINE_TEMPLATE=$template

echo "=== Windows-side tests under Wine, on the 64-bit programs"
tests/wine/run-windows-tests.sh build/x86_64 "$results/wine-x86_64"
for program in build/x86_64/test-bin/*_tests.exe; do
    report=$results/wine-x86_64/$(basename "$program" .exe).xml
    count_report "$report" "$(kept_status "$report")"
done
echo "wine-x86_64/: every Windows-side test, on build/x86_64/bin" >>"$results/builds.txt"

echo "=== kestrin-disc try under Wine, on discs with the 64-bit programs"
status=0
KESTRIN_TRY_PROGRAMS=$PWD/build/x86_64/bin KESTRIN_TRY_BITS=64 build/native/tests/try/try_wine_tests \
    --gtest_output="xml:$results/wine-x86_64/try_wine_tests.xml" || status=$?
count_report "$results/wine-x86_64/try_wine_tests.xml" "$status"

# The shipping 32-bit files, with the same tests: one case for each code
# path, since a 32-bit start costs about a minute where the kernel runs no
# 32-bit code and Wine's 32-bit half runs under the emulator. Two halves of
# the cases run side by side, each in a prefix of its own.
shipping_cases=(
    Kestrin.OpenDocumentPassesTheTextWhole          # the "$" job: recorder
    Kestrin.OpenDocumentMakesExactlyOneShellCall    # the "$" job: relay trace
    CopyList.InstallsTheWorkedExample               # folders made, files copied
    CopyList.MakesItsPlatformCallsInOrder
    HtmFixer.FixesTheWorkedExample                  # renames, a dot folder, a refusal
    Launcher.TandelOpensTheWelcomePage
    Launcher.HomeOpensTheSiteRoot
    Launcher.CallsTheShellOnceWithTheHiddenFormAsOwner
    PreviewBuilds.JsonListAgreesWithTheLinuxBuild
    Disc.TheAutorunMenuInstallsTheStagingFolderExactly  # the shipping disc, from D:
)
echo "=== the same tests on the shipping 32-bit programs, under 32-bit Wine"
filter=$(IFS=:; echo "${shipping_cases[*]}")
halves=()
# Background jobs ignore Ctrl-C: an interrupted run stops them itself (each
# removes its prefix on the way out). Set before the first one starts, so
# that none is left running whenever the signal comes.
trap 'kill "${halves[@]}" 2>/dev/null; wait; exit 130' INT TERM
for half in 0 1; do
    GTEST_FILTER=$filter GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=$half KESTRIN_TIME_SCALE=20 \
        tests/wine/run-windows-tests.sh --programs build/i686/bin --only program_e2e_tests \
        build/x86_64 "$results/wine-i686/half-$half" >"$results/wine-i686-half-$half.log" 2>&1 &
    halves+=($!)
done
# And try on the shipping disc: its 32-bit Kestrin and Tandel, a start each.
try_case=Try.TheKitsDiscInstallsWhatCheckSimulates
mkdir -p "$results/wine-i686"
GTEST_FILTER=$try_case KESTRIN_TRY_PROGRAMS=$PWD/build/i686/bin KESTRIN_TRY_BITS=32 \
    build/native/tests/try/try_wine_tests --gtest_output="xml:$results/wine-i686/try_wine_tests.xml" \
    >"$results/wine-i686-try.log" 2>&1 &
halves+=($!)
statuses=()
for pid in "${halves[@]}"; do
    status=0
    wait "$pid" || status=$?
    statuses+=("$status")
done
trap - INT TERM
# Each half is one run of one program; together they must have run every
# case, none skipped.
runs=()
for half in 0 1; do
    cat "$results/wine-i686-half-$half.log"
    report=$results/wine-i686/half-$half/program_e2e_tests.xml
    runs+=("$report" "$(kept_status "$report")")
done
expect=()
for case in "${shipping_cases[@]}"; do expect+=(--expect "$case"); done
count_report "${runs[@]}" "${expect[@]}"
cat "$results/wine-i686-try.log"
count_report "$results/wine-i686/try_wine_tests.xml" "${statuses[2]}" --expect "$try_case"
echo "wine-i686/: ${shipping_cases[*]} $try_case, on build/i686/bin" >>"$results/builds.txt"
rm -rf "$template"
unset KESTRIN_WINE_TEMPLATE

echo "=== program files"
tests/build/check-programs.sh >"$results/program-files.txt" 2>&1
status=$?
cat "$results/program-files.txt"
count_check_lines "$results/program-files.txt" "$status"

echo "=== the Debian package"
if scripts/build.sh package >"$results/package-build.txt" 2>&1; then
    tests/package/check-package.sh >"$results/package.txt" 2>&1
    status=$?
else
    status=1
    { tail -n 20 "$results/package-build.txt"; echo "not ok - package: scripts/build.sh package failed"; } \
        >"$results/package.txt"
fi
cat "$results/package.txt"
count_check_lines "$results/package.txt" "$status"

echo
echo "tests: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
