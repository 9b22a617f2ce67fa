#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test:
#   - the pure byte logic natively, under AddressSanitizer and UBSan;
#   - each libFuzzer target for a few seconds (FUZZ_SECONDS, default 5);
#   - the Windows-side tests under Wine, on the real programs;
#   - checks on the program files themselves.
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

echo "=== Windows-side tests under Wine"
tests/wine/run-windows-tests.sh build/x86_64 "$results/wine"
for report in build/x86_64/test-bin/*_tests.exe; do
    count_report "$results/wine/$(basename "$report" .exe).xml"
done

echo "=== program files"
tests/build/check-programs.sh >"$results/program-files.txt" 2>&1
status=$?
cat "$results/program-files.txt"
passed=$((passed + $(grep -c '^ok' "$results/program-files.txt")))
failed=$((failed + $(grep -c '^not ok' "$results/program-files.txt")))
if [ $status -ne 0 ] && ! grep -q '^not ok' "$results/program-files.txt"; then
    failed=$((failed + 1))  # the checks themselves could not run
fi

echo
echo "tests: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
