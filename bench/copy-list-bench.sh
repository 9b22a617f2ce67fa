#!/usr/bin/env bash
# Times Kestrin's install of one copy list of 5,000 small files into a nested
# tree under Wine, against
#   - the platform's limit: copy_calls_baseline.exe, the same platform calls
#     for the same entries in a plain loop, entries already split (goal: at
#     most 1.10 times as long), and
#   - what a user would write instead: a batch file of md and copy /y lines,
#     run by cmd /c (goal: Kestrin faster in every run).
# Each run starts from a fresh destination. Ratios come from this run alone.
#
#   bench/copy-list-bench.sh [ROUNDS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}

scripts/setup.sh
scripts/build.sh programs
ninja --quiet -C build/x86_64 copy_calls_baseline
source scripts/wine-prefix.sh
start_wine_prefix
mkdir -p "$WINE_DRIVE/bin" "$WINE_DRIVE/bench"
cp build/x86_64/bin/Kestrin.exe build/x86_64/bench-bin/copy_calls_baseline.exe "$WINE_DRIVE/bin/"

echo "Making 5,000 source files and the three forms of the list ..."
bench=$WINE_DRIVE/bench
: >"$bench/files.lst.orig" >"$bench/install.bat" >"$bench/entries.bin.orig"
for d in $(seq -w 0 49); do
    mkdir -p "$bench/DISK1/d$d"
    for f in $(seq -w 0 99); do
        name="d$d\\f$f.txt"
        echo "file $d $f" >"$bench/DISK1/d$d/f$f.txt"
        printf 'DISK1\\%s T:\\dest\\app\\data\\%s\r\n' "$name" "$name" >>"$bench/files.lst.orig"
        printf 'md T:\\dest\\app\\data\\d%s 2>nul\r\ncopy /y DISK1\\%s T:\\dest\\app\\data\\%s >nul\r\n' \
            "$d" "$name" "$name" >>"$bench/install.bat"
        printf 'DISK1\\%s\0T:\\dest\\app\\data\\%s\0T:\\\0dest\0app\0data\0d%s\0\0' \
            "$name" "$name" "$d" >>"$bench/entries.bin.orig"
    done
done

# Runs one contender from a fresh destination; prints its wall time in
# seconds and checks that it installed every file.
time_run() {
    rm -rf "$WINE_DRIVE/dest"
    cp "$bench/files.lst.orig" "$bench/files.lst"
    cp "$bench/entries.bin.orig" "$bench/entries.bin"
    local t0 t1 count
    t0=$(date +%s%N)
    (cd "$bench" && "$WINE" "$@" </dev/null >/dev/null 2>&1)
    t1=$(date +%s%N)
    count=$(find "$WINE_DRIVE/dest" -type f 2>/dev/null | wc -l)
    if [ "$count" -ne 5000 ]; then
        echo "installed $count files instead of 5000: $*" >&2
        exit 1
    fi
    awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '\n%-5s %10s %10s %10s %16s %14s\n' run Kestrin baseline batch "Kestrin/baseline" "Kestrin/batch"
worst_base=0 batch_lost=0
run_kestrin() { k=$(time_run 'T:\bin\Kestrin.exe' '&files.lst'); }
run_baseline() { b=$(time_run 'T:\bin\copy_calls_baseline.exe' 'T:\bench\entries.bin'); }
run_batch() { c=$(time_run cmd /c install.bat); }
# One untimed round first; then the order turns each round, so that no
# contender always runs first.
run_kestrin; run_baseline; run_batch
for round in $(seq "$rounds"); do
    case $((round % 3)) in
    0) run_kestrin; run_baseline; run_batch ;;
    1) run_baseline; run_batch; run_kestrin ;;
    2) run_batch; run_kestrin; run_baseline ;;
    esac
    rb=$(ratio "$k" "$b") rc=$(ratio "$k" "$c")
    printf '%-5s %9ss %9ss %9ss %16s %14s\n' "$round" "$k" "$b" "$c" "$rb" "$rc"
    worst_base=$(awk -v a="$rb" -v b="$worst_base" 'BEGIN { print (a > b) ? a : b }')
    awk -v r="$rc" 'BEGIN { exit !(r >= 1) }' && batch_lost=$((batch_lost + 1))
done

echo
echo "Kestrin/baseline, worst run: $worst_base (goal: at most 1.10)"
echo "runs in which the batch file was not slower than Kestrin: $batch_lost of $rounds (goal: 0)"
