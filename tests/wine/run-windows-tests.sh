#!/usr/bin/env bash
# Runs every Windows-side test program of an x86-64 build under Wine, in a
# throwaway prefix whose test drive T: holds the programs, the tests and their
# working folders; the host's own files are out of reach.
#
#   tests/wine/run-windows-tests.sh BUILD_DIR RESULTS_DIR
#
# Writes one GoogleTest XML report per test program into RESULTS_DIR and exits
# non-zero when any test program failed.
set -euo pipefail

build_dir=$(cd "$1" && pwd)
results_dir=$(mkdir -p "$2" && cd "$2" && pwd)
source "$(dirname "$0")/../../scripts/wine-prefix.sh"

# The tests register this program as a shell handler.
if [ ! -f "$build_dir/test-bin/test-recorder.exe" ]; then
    echo "$build_dir/test-bin/test-recorder.exe is missing" >&2
    exit 1
fi

start_wine_prefix
mkdir -p "$WINE_DRIVE/bin" "$WINE_DRIVE/tests" "$WINE_DRIVE/work" "$WINE_DRIVE/results"
cp "$build_dir"/bin/*.exe "$WINE_DRIVE/bin/"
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

# The publisher's disc: kestrin-disc makes an image of a small staging site
# with this build's programs; it is extracted as a CD-ROM shows it, read-only,
# and mapped as drive D: of type cdrom. The staging folder stays on T: for
# the tests to compare the install with.
disc_tool=$build_dir/../native/bin/kestrin-disc
if [ -x "$disc_tool" ]; then
    staging=$WINE_DRIVE/fixtures/disc/staging
    disc=$WINE_ROOT/disc
    "$(dirname "$0")/make-disc-staging.sh" "$staging"
    "$disc_tool" "$staging" "$WINE_ROOT/disc.iso" --install-to 'C:\ORVALON' \
        --programs "$build_dir/bin" --quiet
    xorriso -osirrox on -indev "$WINE_ROOT/disc.iso" -extract / "$disc" 2>/dev/null
    chmod -R a-w "$disc"
    ln -s "$disc" "$WINEPREFIX/dosdevices/d:"
    printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\n"d:"="cdrom"\n' \
        >"$WINEPREFIX/drive_c/cdrom.reg"
    run_detached regedit /S 'C:\cdrom.reg'
    # The drive types are read when the mount manager starts, with the server.
    wineserver -k
    wineserver -w
    wineserver -p
    run_detached cmd /c exit
    export KESTRIN_DISC='D:'
    export KESTRIN_DISC_STAGING='T:\fixtures\disc\staging'
else
    echo "$disc_tool is missing: the disc tests are skipped" >&2
fi

status=0
cd "$WINE_DRIVE/work"
for program in "$WINE_DRIVE"/tests/*_tests.exe; do
    name=$(basename "$program" .exe)
    echo "=== $name (under Wine)"
    if ! "$WINE" "T:\\tests\\$name.exe" "--gtest_output=xml:T:\\results\\$name.xml" \
        </dev/null 2>>"$WINE_DRIVE/wine-stderr.log"; then
        status=1
    fi
    if [ -f "$WINE_DRIVE/results/$name.xml" ]; then
        cp "$WINE_DRIVE/results/$name.xml" "$results_dir/"
    else
        echo "$name wrote no report: it did not run to its end" >&2
        status=1
    fi
done
exit $status
