#!/usr/bin/env bash
# Times Kestrin's install of one copy list of 5,000 small files into a nested
# tree under Wine, against
#   - the platform's limit: copy_calls_baseline.exe, the same platform calls
#     for the same entries in a plain loop, entries already split (goal: at
#     most 1.10 times as long), and
#   - what a user would write instead: a batch file of md and copy /y lines,
#     run by cmd /c (goal: Kestrin faster in every run).
# Each run starts from a fresh destination.
#
#   bench/copy-list-bench.sh [ROUNDS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
start_bench copy_calls_baseline

echo "Making 5,000 source files and the three forms of the list ..."
: >"$BENCH/files.lst.orig" >"$BENCH/install.bat" >"$BENCH/entries.bin.orig"
for d in $(seq -w 0 49); do
    mkdir -p "$BENCH/DISK1/d$d"
    for f in $(seq -w 0 99); do
        name="d$d\\f$f.txt"
        echo "file $d $f" >"$BENCH/DISK1/d$d/f$f.txt"
        printf 'DISK1\\%s T:\\dest\\app\\data\\%s\r\n' "$name" "$name" >>"$BENCH/files.lst.orig"
        printf 'md T:\\dest\\app\\data\\d%s 2>nul\r\ncopy /y DISK1\\%s T:\\dest\\app\\data\\%s >nul\r\n' \
            "$d" "$name" "$name" >>"$BENCH/install.bat"
        printf 'DISK1\\%s\0T:\\dest\\app\\data\\%s\0T:\\\0dest\0app\0data\0d%s\0\0' \
            "$name" "$name" "$d" >>"$BENCH/entries.bin.orig"
    done
done

# A fresh destination and a fresh list before each run.
prepare() {
    rm -rf "$WINE_DRIVE/dest"
    cp "$BENCH/files.lst.orig" "$BENCH/files.lst"
    cp "$BENCH/entries.bin.orig" "$BENCH/entries.bin"
}

check() {  # contender
    local count
    count=$(find "$WINE_DRIVE/dest" -type f 2>/dev/null | wc -l)
    if [ "$count" -ne 5000 ]; then
        echo "$1 installed $count files instead of 5000" >&2
        exit 1
    fi
}

run_kestrin() { prepare; kestrin=$(time_wine 'T:\bin\Kestrin.exe' '&files.lst'); check Kestrin; }
run_baseline() { prepare; baseline=$(time_wine 'T:\bin\copy_calls_baseline.exe' 'T:\bench\entries.bin'); check baseline; }
run_batch() { prepare; batch=$(time_wine cmd /c install.bat); check batch; }

compare_rounds "${1:-5}" 1.10
