#!/usr/bin/env bash
# How kestrin-preview (the Linux release build) grows with its input:
#   - list, text and --json: generated copy lists of SMALL and 10 x SMALL
#     entries (default 100,000 and 1,000,000);
#   - walk, text and --json: one folder of SMALL/10 and SMALL files
#     (default 10,000 and 100,000), a quarter of them .htm.
# For each command and form it prints the time and peak memory of both
# sizes, the time ratio (goal: at most 12 for ten times the input) and the
# peak-memory ratio (goal: at most 1.5) of the larger to the smaller; for
# list, also the time against Kestrin's own reader over the same bytes
# (list_reader_baseline, a bare loop of ReadCopyListEntry; aim: at most 5).
# The report goes to /dev/null; each time is the best of ROUNDS runs.
# `tail` reads only its one argument, so it has no size to grow with.
#
#   bench/preview-bench.sh [ROUNDS] [SMALL]   (defaults 3, 100000)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
small=${2:-100000}
large=$((small * 10))

scripts/build.sh all >/dev/null
preview=build/native/bin/kestrin-preview
reader=build/native/bench-bin/list_reader_baseline
work=$(mktemp -d /tmp/preview-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Best wall time (s) and largest peak memory (KiB) of ROUNDS runs of a command.
measure() {
    local best="" peak=0 t0 t1 kib seconds
    for _ in $(seq "$rounds"); do
        t0=$(date +%s%N)
        /usr/bin/time -f %M -o "$work/mem" "$@" >/dev/null 2>&1 || [ $? -le 1 ]
        t1=$(date +%s%N)
        kib=$(tail -n 1 "$work/mem")
        seconds=$(awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.3f", ns / 1e9 }')
        if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$seconds
        fi
        [ "$kib" -gt "$peak" ] && peak=$kib
    done
    echo "$best $peak"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

make_list() {  # entries, file
    awk -v n="$1" 'BEGIN {
        for (i = 0; i < n; i++)
            printf "DISK1\\F%07d.TXT C:\\TOOLS\\D%03d\\SUB %d\\F%07d.TXT\r\n", i, i % 997, i % 13, i
    }' >"$2"
}

make_tree() {  # files, folder
    mkdir -p "$2"
    (cd "$2" && awk -v n="$1" 'BEGIN {
        for (i = 0; i < n; i++) {
            if (i % 4 == 0) print "page" i ".htm"
            else if (i % 4 == 1) print "page" (i - 1) ".HTML"
            else print "file" i ".txt"
        }
    }' | xargs touch)
}

echo "Making lists of $small and $large entries and folders of $((small / 10)) and $small files ..."
make_list "$small" "$work/small.lst"
make_list "$large" "$work/large.lst"
make_tree $((small / 10)) "$work/small-tree"
make_tree "$small" "$work/large-tree"

printf '%-12s %20s %20s %12s %12s %16s\n' "" "smaller (s, KiB)" "larger (s, KiB)" "time ratio" "memory ratio" "vs reader (s/l)"
report() {  # name, then the command with SIZE for small or large
    local name=$1 s l
    shift
    s=$(measure "${@//SIZE/small}")
    l=$(measure "${@//SIZE/large}")
    set -- $s $l
    printf '%-12s %20s %20s %12s %12s' "$name" "$1 s $2" "$3 s $4" "$(ratio "$3" "$1")" "$(ratio "$4" "$2")"
    time_small=$1 time_large=$3
}
read -r reader_small _ < <(measure "$reader" "$work/small.lst")
read -r reader_large _ < <(measure "$reader" "$work/large.lst")
echo "Kestrin's reader alone: $reader_small s, $reader_large s"
for form in text json; do
    flag=()
    [ "$form" = json ] && flag=(--json)
    report "list $form" "$preview" "${flag[@]}" list "$work/SIZE.lst"
    printf ' %7s %7s\n' "$(ratio "$time_small" "$reader_small")" "$(ratio "$time_large" "$reader_large")"
done
for form in text json; do
    flag=()
    [ "$form" = json ] && flag=(--json)
    report "walk $form" "$preview" "${flag[@]}" walk "$work/SIZE-tree"
    echo
done
echo "goals: time ratio at most 12, memory ratio at most 1.5, against the reader at most 5"
