#!/usr/bin/env bash
# Runs the Windows-side test programs under Wine, in a throwaway prefix whose
# test drive T: holds the programs, the tests and their working folders; the
# host's own files are out of reach.
#
#   tests/wine/run-windows-tests.sh [--programs DIR] [--native DIR] [--only NAME] BUILD_DIR RESULTS_DIR
#
# BUILD_DIR is an x86-64 build tree: its test-bin/ holds the test programs,
# and its bin/ the programs under test, unless --programs names another
# folder of them (the 32-bit build's, say). The Linux tools that make the
# fixtures come from the native tree beside BUILD_DIR (BUILD_DIR/../native),
# unless --native names another. --only runs the one test program NAME.
# GTEST_FILTER and GoogleTest's sharding variables reach the tests. WINE,
# when set, is the 64-bit loader to run them with.
#
# Writes one GoogleTest XML report per test program into RESULTS_DIR, its
# exit status beside it (NAME.status), and the Wine output of the run;
# exits non-zero when any test program failed.
set -euo pipefail

programs="" native="" only=""
while [ $# -gt 2 ]; do
    case $1 in
    --programs) programs=$(cd "$2" && pwd); shift 2 ;;
    --native) native=$(cd "$2" && pwd); shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
if [ $# -ne 2 ]; then
    echo "usage: $0 [--programs DIR] [--native DIR] [--only NAME] BUILD_DIR RESULTS_DIR" >&2
    exit 2
fi
build_dir=$(cd "$1" && pwd)
results_dir=$(mkdir -p "$2" && cd "$2" && pwd)
programs=${programs:-$build_dir/bin}
native=${native:-$(dirname "$build_dir")/native}
repo=$(cd "$(dirname "$0")/../.." && pwd)
source "$repo/scripts/wine-prefix.sh"

# The tests register this program as a shell handler.
if [ ! -f "$build_dir/test-bin/test-recorder.exe" ]; then
    echo "$build_dir/test-bin/test-recorder.exe is missing" >&2
    exit 1
fi

start_wine_prefix
mkdir -p "$WINE_DRIVE/bin" "$WINE_DRIVE/tests" "$WINE_DRIVE/work" "$WINE_DRIVE/results"
cp "$programs"/*.exe "$WINE_DRIVE/bin/"
cp "$build_dir"/test-bin/*.exe "$WINE_DRIVE/tests/"
export KESTRIN_BIN='T:\bin'
export KESTRIN_SECOND_DRIVE='U:'
# Wine writes the relay trace of a program that a test starts with
# WINEDEBUG=+relay to its Unix standard error, inherited from the test
# program: kept in a file on the test drive, where the tests read it.
export KESTRIN_WINE_STDERR='T:\wine-stderr.log'

# Folder links can only be made from the host side: Wine lists a Unix link to
# a folder as a folder that is a reparse point, as Windows lists its links.
links=$WINE_DRIVE/fixtures/links
mkdir -p "$links/tree/sub" "$links/outside"
touch "$links/tree/top.htm" "$links/tree/sub/inner.htm" "$links/outside/away.htm"
ln -s . "$links/tree/sub/self"        # a cycle
ln -s ../.. "$links/tree/sub/up"      # a cycle through the parent
ln -s ../outside "$links/tree/out"    # a way out of the tree

# What the Linux build of kestrin-preview makes of a list with every kind of
# byte and trap; the Windows builds must print the same.
native_preview=$native/bin/kestrin-preview
agreement=$WINE_DRIVE/fixtures/preview
mkdir -p "$agreement"
printf 'DISK1\\A.TXT C:\\ORVALON\\READ ME.TXT\r\nDISK1\\CAF\351.TXT C:\\ORVALON\\<CAF\351>\\\\A.TXT\n\nno-blank-here\n DISK1\\B.TXT  relative\\B.TXT\r\rDISK1\\C.TXT \\\\server\\share\\C.TXT\tTAB\r\n\032DISK1\\D.TXT C:\\D.TXT\r\n' \
    >"$agreement/sample.lst"
if [ -x "$native_preview" ]; then
    status=0
    (cd "$agreement" && "$native_preview" --json list sample.lst >expected.json) || status=$?
    echo "$status" >"$agreement/expected-status.txt"
fi

# The publisher's disc: kestrin-disc makes an image of a small staging site
# with the programs under test; it is extracted as a CD-ROM shows it, read-only,
# and mapped as drive D: of type cdrom. The staging folder stays on T: for
# the tests to compare the install with.
# A disc that cannot be made fails the disc tests (they find no D:), not the
# whole run; why is kept beside the reports.
make_disc() {
    local staging=$WINE_DRIVE/fixtures/disc/staging disc=$WINE_ROOT/disc
    "$repo/tests/wine/make-disc-staging.sh" "$staging" &&
        "$native/bin/kestrin-disc" "$staging" "$WINE_ROOT/disc.iso" \
            --install-to 'C:\ORVALON' --programs "$programs" --quiet &&
        xorriso -osirrox on -indev "$WINE_ROOT/disc.iso" -extract / "$disc" &&
        chmod -R a-w "$disc" &&
        map_cdrom_drive "$disc"
}
if make_disc >"$results_dir/disc-setup.log" 2>&1; then
    export KESTRIN_DISC='D:'
    export KESTRIN_DISC_STAGING='T:\fixtures\disc\staging'
else
    echo "the disc could not be made: see $results_dir/disc-setup.log" >&2
fi

status=0
cd "$WINE_DRIVE/work"
for program in "$WINE_DRIVE"/tests/*_tests.exe; do
    name=$(basename "$program" .exe)
    [ -z "$only" ] || [ "$name" = "$only" ] || continue
    echo "=== $name (under Wine, programs from $programs)"
    code=0
    "$WINE" "T:\\tests\\$name.exe" "--gtest_output=xml:T:\\results\\$name.xml" \
        </dev/null 2>>"$WINE_DRIVE/wine-stderr.log" || code=$?
    echo "$code" >"$results_dir/$name.status"
    [ "$code" -eq 0 ] || status=1
    if [ -f "$WINE_DRIVE/results/$name.xml" ]; then
        cp "$WINE_DRIVE/results/$name.xml" "$results_dir/"
    else
        echo "$name wrote no report: it did not run to its end" >&2
        status=1
    fi
done
# The trace is long; its end shows where a run that failed stopped.
tail -c 200000 "$WINE_DRIVE/wine-stderr.log" >"$results_dir/wine-stderr-tail.log" 2>/dev/null || true
exit $status
