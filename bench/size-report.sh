#!/usr/bin/env bash
# Prints the size of each shipping (i686) program, as bytes, as a ratio to
# the smallest program built the same way (measured in this run), and
# against its size goal.
#
#   bench/size-report.sh   (builds what is missing first)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh programs >/dev/null

baseline=$(stat -c %s build/i686/bench-bin/size_baseline.exe)
printf 'baseline: the smallest no-C-runtime program, %d bytes (i686)\n\n' "$baseline"
printf '%-14s %8s %10s %8s  %s\n' program bytes "×baseline" goal verdict
report() {  # program, goal in bytes
    local size
    size=$(stat -c %s "build/i686/bin/$1")
    printf '%-14s %8d %9s× %8d  %s\n' "$1" "$size" \
        "$(awk -v a="$size" -v b="$baseline" 'BEGIN { printf "%.2f", a / b }')" "$2" \
        "$([ "$size" -le "$2" ] && echo "within goal" || echo "OVER GOAL")"
}
report Kestrin.exe 4096
report Tandel.exe 8192
report Home.exe 8192
