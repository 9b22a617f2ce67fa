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
    echo "clang (native): $(clang++ -dumpversion)"
} >"$results/builds.txt"
cat "$results/builds.txt"

# Adds one GoogleTest XML report to the totals; a missing report is a failure.
count_report() {
    local report=$1 root tests disabled failures skips
    if [ ! -f "$report" ]; then
        echo "no report $report: the test program did not run to its end"
        failed=$((failed + 1))
        return
    fi
    root=$(grep -o '<testsuites [^>]*>' "$report")
    attr() { sed -n "s/.* $1=\"\([0-9]*\)\".*/\1/p" <<<"$root"; }
    tests=$(attr tests) disabled=$(attr disabled) failures=$(attr failures)
    skips=$(grep -c '<skipped' "$report")
    passed=$((passed + tests - disabled - failures - skips))
    failed=$((failed + failures))
    skipped=$((skipped + skips + disabled))
}

echo "=== native unit tests (AddressSanitizer, UBSan)"
for program in build/native/tests/unit/*_tests; do
    "$program" --gtest_output="xml:$results/$(basename "$program").xml"
    count_report "$results/$(basename "$program").xml"
done

echo "=== fuzz targets, ${FUZZ_SECONDS:-5} s each"
for target in build/native/tests/fuzz/*_fuzz; do
    name=$(basename "$target")
    mkdir -p "$results/$name"
    if "$target" -max_total_time="${FUZZ_SECONDS:-5}" -artifact_prefix="$results/$name/" \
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
(source scripts/wine-prefix.sh && make_wine_template "$template")
export KESTRIN_WINE_TEMPLATE=$template

echo "=== Windows-side tests under Wine, on the 64-bit programs"
tests/wine/run-windows-tests.sh build/x86_64 "$results/wine-x86_64"
for report in build/x86_64/test-bin/*_tests.exe; do
    count_report "$results/wine-x86_64/$(basename "$report" .exe).xml"
done
echo "wine-x86_64/: every Windows-side test, on build/x86_64/bin" >>"$results/builds.txt"

echo "=== kestrin-disc try under Wine, on discs with the 64-bit programs"
KESTRIN_TRY_PROGRAMS=$PWD/build/x86_64/bin build/native/tests/try/try_wine_tests \
    --gtest_output="xml:$results/wine-x86_64/try_wine_tests.xml"
count_report "$results/wine-x86_64/try_wine_tests.xml"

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
GTEST_FILTER=$try_case KESTRIN_TRY_PROGRAMS=$PWD/build/i686/bin build/native/tests/try/try_wine_tests \
    --gtest_output="xml:$results/wine-i686/try_wine_tests.xml" >"$results/wine-i686-try.log" 2>&1 &
halves+=($!)
for pid in "${halves[@]}"; do
    wait "$pid" || true  # the reports tell what failed
done
trap - INT TERM
ran=0
for half in 0 1; do
    report=$results/wine-i686/half-$half/program_e2e_tests.xml
    cat "$results/wine-i686-half-$half.log"
    count_report "$report"
    ran=$((ran + $(grep -o '<testsuites [^>]*>' "$report" 2>/dev/null | sed -n 's/.* tests="\([0-9]*\)".*/\1/p' || echo 0)))
done
if [ "$ran" -ne ${#shipping_cases[@]} ]; then
    echo "not ok - the 32-bit level ran $ran of its ${#shipping_cases[@]} cases"
    failed=$((failed + 1))
fi
cat "$results/wine-i686-try.log"
count_report "$results/wine-i686/try_wine_tests.xml"
echo "wine-i686/: ${shipping_cases[*]} $try_case, on build/i686/bin" >>"$results/builds.txt"
rm -rf "$template"

echo "=== program files"
tests/build/check-programs.sh >"$results/program-files.txt" 2>&1
status=$?
cat "$results/program-files.txt"
passed=$((passed + $(grep -c '^ok' "$results/program-files.txt")))
failed=$((failed + $(grep -c '^not ok' "$results/program-files.txt")))
if [ $status -ne 0 ] && ! grep -q '^not ok' "$results/program-files.txt"; then
    failed=$((failed + 1))  # the checks themselves could not run
fi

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
passed=$((passed + $(grep -c '^ok' "$results/package.txt")))
failed=$((failed + $(grep -c '^not ok' "$results/package.txt")))
if [ $status -ne 0 ] && ! grep -q '^not ok' "$results/package.txt"; then
    failed=$((failed + 1))  # the checks themselves could not run
fi

echo
echo "tests: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
