#!/usr/bin/env bash
# kestrin-disc on a staging folder of 20,000 files in 1,000 folders (100 MB),
# against `xorriso -as mkisofs` making a plain ISO 9660 image of the same
# folder. Goals: at most 1.5 times xorriso's time (median of the rounds'
# ratios), and a peak memory below 200 MB in every run.
# Then `kestrin-disc check` on that image against `xorriso -indev IMAGE
# -find /` listing it, with the same goals: reading the names must not cost
# much more than listing them, and memory must not grow with file bytes;
# and the same on a Joliet disc of 30,000 files that xorriso makes, where
# check must take at most xorriso's time, and on a UDF bridge disc of the
# same files that genisoimage makes, where check reads the UDF names (and
# xorriso the ISO 9660 ones), with the same goal. Then check on UDF discs
# of 3,000 and 30,000 files: ten times the files must take at most ten
# times the time and memory.
#
#   bench/disc-bench.sh [ROUNDS]      (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
scripts/setup.sh
scripts/build.sh programs

work=$(mktemp -d /tmp/kestrin-disc-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
tool=build/native/bin/kestrin-disc

echo "Making the staging folder: 20,000 files of 5,000 bytes in 1,000 folders ..."
python3 - "$work/staging" <<'PY'
import os, sys
root = sys.argv[1]
block = bytes(range(256)) * 20  # 5,120 bytes; each file a different cut
for f in range(1000):
    folder = os.path.join(root, f"section {f // 100:02d}", f"Chapter folder {f:04d}")
    os.makedirs(folder)
    for n in range(20):
        with open(os.path.join(folder, f"page number {n:02d} of chapter {f}.html"), "wb") as out:
            out.write(block[(f + n) % 120:][:5000])
PY

# Prints "SECONDS PEAK_KB" for a command run with its output discarded.
measure() {
    local t0 t1 peak
    t0=$(date +%s%N)
    peak=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1)
    t1=$(date +%s%N)
    awk -v ns=$((t1 - t0)) -v kb="$peak" 'BEGIN { printf "%.3f %d\n", ns / 1e9, kb }'
}

run_kit() {
    rm -f "$work/kit.iso"
    read -r ours_s ours_kb < <(measure "$tool" "$work/staging" "$work/kit.iso" \
        --install-to 'C:\ORVALON\ATLAS' --quiet)
    [ -s "$work/kit.iso" ] || { echo "kestrin-disc wrote no image" >&2; exit 1; }
}
run_xorriso() {
    rm -f "$work/xorriso.iso"
    read -r theirs_s theirs_kb < <(measure xorriso -as mkisofs -quiet -iso-level 1 -o "$work/xorriso.iso" \
        "$work/staging")
    [ -s "$work/xorriso.iso" ] || { echo "xorriso wrote no image" >&2; exit 1; }
}

median_of() {
    tr ' ' '\n' <<<"$1" | grep . | sort -n |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# Runs OURS and THEIRS, functions that set ours_s and ours_kb, theirs_s,
# once untimed (to fill the page cache), then round by round in alternating
# order, a row a round; leaves the median ratio in median and our peak
# memory in peak.
alternate() {  # ours, theirs, their headings
    local r ratios=""
    peak=0
    "$1"; "$2"
    printf '%-5s %12s %12s %10s %14s\n' run "$3" "$4" ratio "peak memory"
    for round in $(seq "$rounds"); do
        if [ $((round % 2)) -eq 1 ]; then "$1"; "$2"; else "$2"; "$1"; fi
        r=$(awk -v a="$ours_s" -v b="$theirs_s" 'BEGIN { printf "%.2f", a / b }')
        printf '%-5s %11ss %11ss %10s %11d KB\n' "$round" "$ours_s" "$theirs_s" "$r" "$ours_kb"
        ratios+="$r "
        [ "$ours_kb" -gt "$peak" ] && peak=$ours_kb
    done
    median=$(median_of "$ratios")
}

echo
alternate run_kit run_xorriso kestrin-disc xorriso
echo
echo "images: kestrin-disc $(stat -c %s "$work/kit.iso") bytes, xorriso $(stat -c %s "$work/xorriso.iso") bytes"
status=0
# One line a goal, "ok - ..." or "not ok - ..."; a goal missed sets status.
judge_at_most() {  # what, figure, goal
    if awk -v m="$2" -v g="$3" 'BEGIN { exit !(m <= g) }'; then
        echo "ok - $1 $2 (goal: at most $3)"
    else
        echo "not ok - $1 $2 (goal: at most $3)"; status=1
    fi
}
judge_ratio() {  # what, median, goal
    judge_at_most "$1 time, median" "$2" "$3"
}
judge_memory() {  # what, peak in KB
    if [ "$2" -lt $((200 * 1024)) ]; then
        echo "ok - $1 $(($2 / 1024)) MB (goal: below 200 MB)"
    else
        echo "not ok - $1 $(($2 / 1024)) MB (goal: below 200 MB)"; status=1
    fi
}
judge_ratio kestrin-disc/xorriso "$median" 1.5
judge_memory "peak memory" "$peak"

# check on IMAGE against xorriso listing it, round by round; the median
# ratio must be at most GOAL and the peak memory below 200 MB.
compare_check() {  # image, goal, what
    local image=$1 goal=$2
    run_check() { read -r ours_s ours_kb < <(measure "$tool" check "$image"); }
    run_listing() { read -r theirs_s theirs_kb < <(measure xorriso -indev "$image" -find /); }
    printf '\n%s\n' "$3"
    alternate run_check run_listing check "xorriso -find"
    echo
    judge_ratio "check/xorriso listing" "$median" "$goal"
    judge_memory "check's peak memory" "$peak"
}

# Status 1 would mean the kit's own disc is flagged.
"$tool" check "$work/kit.iso" >/dev/null || { echo "kestrin-disc check flagged the kit's disc" >&2; exit 1; }
compare_check "$work/kit.iso" 1.5 "check on the kit's disc of 20,000 files"

echo
echo "Making a Joliet disc of 30,000 files with xorriso ..."
python3 - "$work/joliet" <<'PY'
import os, sys
root = sys.argv[1]
for f in range(1500):
    folder = os.path.join(root, f"section {f // 100:02d}", f"Chapter folder {f:04d}")
    os.makedirs(folder)
    for n in range(20):
        with open(os.path.join(folder, f"page number {n:02d} of chapter {f}.html"), "wb") as out:
            out.write(b"x" * (100 + n))
PY
xorriso -as mkisofs -quiet -J -o "$work/joliet.iso" "$work/joliet" 2>/dev/null
"$tool" check "$work/joliet.iso" >/dev/null
compare_check "$work/joliet.iso" 1.0 "check on a Joliet disc of 30,000 files"

echo
echo "Making UDF bridge discs of 30,000 and 3,000 files with genisoimage ..."
genisoimage -quiet -udf -J -o "$work/udf.iso" "$work/joliet" 2>/dev/null
mkdir -p "$work/small/section 01"
cp -r "$work/joliet/section 00" "$work/small/"
cp -r "$work/joliet/section 01/Chapter folder 01"[0-4]* "$work/small/section 01/"
genisoimage -quiet -udf -J -o "$work/udf-small.iso" "$work/small" 2>/dev/null
"$tool" check "$work/udf.iso" | head -n 1 | grep -q "UDF 1.02 names" ||
    { echo "check did not read the bridge disc's UDF names" >&2; exit 1; }
compare_check "$work/udf.iso" 1.0 "check on a UDF bridge disc of 30,000 files"

# Best time and largest peak memory of the rounds, on one image.
best_check() {  # image; sets best_s and top_kb
    best_s="" top_kb=0
    for _ in $(seq "$rounds"); do
        read -r ours_s ours_kb < <(measure "$tool" check "$1")
        if [ -z "$best_s" ] || awk -v a="$ours_s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then best_s=$ours_s; fi
        if [ "$ours_kb" -gt "$top_kb" ]; then top_kb=$ours_kb; fi
    done
}
echo
best_check "$work/udf-small.iso"
small_s=$best_s small_kb=$top_kb
best_check "$work/udf.iso"
echo "check on UDF discs: 3,000 files ${small_s}s ${small_kb} KB, 30,000 files ${best_s}s ${top_kb} KB"
judge_ratio "check growth (ten times the files)" "$(awk -v a="$best_s" -v b="$small_s" 'BEGIN { printf "%.2f", a / b }')" 10
judge_at_most "check's memory growth (ten times the files)" \
    "$(awk -v a="$top_kb" -v b="$small_kb" 'BEGIN { printf "%.2f", a / b }')" 10
exit $status
