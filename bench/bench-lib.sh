# Shared by the benchmarks under Wine: each compares Kestrin with a bare
# platform-call baseline and with a batch file a user would write instead,
# in rounds whose order turns, and prints ratios from this run alone.
# Source it from the repository's root.

source scripts/wine-prefix.sh

# Sets up, builds Kestrin and the named baseline program, and starts a
# prefix with both in T:\bin. BENCH is then the host folder of T:\bench.
start_bench() {  # baseline target
    scripts/setup.sh
    scripts/build.sh programs
    ninja --quiet -C build/x86_64 "$1"
    start_wine_prefix
    mkdir -p "$WINE_DRIVE/bin" "$WINE_DRIVE/bench"
    cp build/x86_64/bin/Kestrin.exe "build/x86_64/bench-bin/$1.exe" "$WINE_DRIVE/bin/"
    BENCH=$WINE_DRIVE/bench
}

# Runs a Windows command line in T:\bench with nothing attached; prints its
# wall time in seconds.
time_wine() {
    local t0 t1
    t0=$(date +%s%N)
    (cd "$BENCH" && "$WINE" "$@" </dev/null >/dev/null 2>&1)
    t1=$(date +%s%N)
    awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# compare_rounds ROUNDS GOAL: calls run_kestrin, run_baseline and run_batch,
# each of which prepares its input, times itself into the variable of its
# name (kestrin, baseline, batch) and checks its result. One untimed round
# comes first; then the order turns each round, so that none always runs
# first. GOAL is the most Kestrin/baseline may be. Kestrin and the baseline
# make the same calls, so single runs scatter around their true ratio by the
# machine's noise: the goal is judged on the median of the rounds' ratios,
# and the ratio of the best times is shown beside it.
compare_rounds() {
    local rounds=$1 goal=$2 batch_lost=0 round rb rc ratios="" best_k="" best_b=""
    run_kestrin; run_baseline; run_batch
    printf '\n%-5s %10s %10s %10s %16s %14s\n' run Kestrin baseline batch \
        "Kestrin/baseline" "Kestrin/batch"
    for round in $(seq "$rounds"); do
        case $((round % 3)) in
        0) run_kestrin; run_baseline; run_batch ;;
        1) run_baseline; run_batch; run_kestrin ;;
        2) run_batch; run_kestrin; run_baseline ;;
        esac
        rb=$(ratio "$kestrin" "$baseline") rc=$(ratio "$kestrin" "$batch")
        printf '%-5s %9ss %9ss %9ss %16s %14s\n' "$round" "$kestrin" "$baseline" "$batch" "$rb" "$rc"
        ratios+="$rb "
        best_k=$(awk -v a="$kestrin" -v b="${best_k:-$kestrin}" 'BEGIN { print (a < b) ? a : b }')
        best_b=$(awk -v a="$baseline" -v b="${best_b:-$baseline}" 'BEGIN { print (a < b) ? a : b }')
        awk -v r="$rc" 'BEGIN { exit !(r >= 1) }' && batch_lost=$((batch_lost + 1))
    done
    local median
    median=$(tr ' ' '\n' <<<"$ratios" | grep . | sort -n |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    echo
    echo "Kestrin/baseline: median $median, best times $(ratio "$best_k" "$best_b")" \
        "(goal: at most $goal; $(awk -v m="$median" -v g="$goal" 'BEGIN { print (m <= g) ? "met" : "NOT MET" }'))"
    echo "runs in which the batch file was not slower than Kestrin: $batch_lost of $rounds" \
        "(goal: 0; $([ "$batch_lost" -eq 0 ] && echo met || echo "NOT MET"))"
}
