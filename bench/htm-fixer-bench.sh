#!/usr/bin/env bash
# Times Kestrin's folder command on a tree of 20,000 files in 1,000 folders,
# a quarter of them .htm, under Wine, against
#   - the platform's limit: walk_calls_baseline.exe, the same listing and
#     MoveFileA calls in a bare loop (goal: at most 1.05 times as long), and
#   - what a user would type instead: a batch file with
#     for /r <dir> %%f in (*.htm) do ren "%%f" "%%~nxfL", run by cmd /c
#     (goal: Kestrin faster in every run).
# The tree is made afresh before each run.
#
#   bench/htm-fixer-bench.sh [ROUNDS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
start_bench walk_calls_baseline

echo "Making the tree: 10 folders of 100 folders of 20 files ..."
pristine=$WINE_ROOT/pristine
for a in $(seq -w 0 9); do
    for b in $(seq -w 0 99); do
        leaf=$pristine/s$a/p$b
        mkdir -p "$leaf"
        (cd "$leaf" && touch a.htm B.HTM c.Htm d.htm e.html f.css g.txt h.png i.js \
            j.html k.txt l.gif m.htm.bak n o.xml p.json q.svg r.ico s.txt u.hTm)
    done
done
printf '@for /r T:\\site %%%%f in (*.htm) do @ren "%%%%f" "%%%%~nxfL"\r\n' >"$BENCH/fix.bat"

prepare() {
    rm -rf "$WINE_DRIVE/site"
    cp -a "$pristine" "$WINE_DRIVE/site"
}

check() {  # contender
    local renamed
    renamed=$(find "$WINE_DRIVE/site" -type f -name '*.[hH][tT][mM]L' | wc -l)
    if [ "$renamed" -ne 5000 ] || [ -n "$(find "$WINE_DRIVE/site" -type f -name '*.[hH][tT][mM]' | head -1)" ]; then
        echo "$1 renamed $renamed files instead of 5000" >&2
        exit 1
    fi
}

run_kestrin() { prepare; kestrin=$(time_wine 'T:\bin\Kestrin.exe' 'T:\site'); check Kestrin; }
run_baseline() { prepare; baseline=$(time_wine 'T:\bin\walk_calls_baseline.exe' 'T:\site'); check baseline; }
run_batch() { prepare; batch=$(time_wine cmd /c fix.bat); check batch; }

compare_rounds "${1:-5}" 1.05
