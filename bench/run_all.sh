#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them all, then prints the figures as ratios in one
# block, with the machine they ran on.
#
#   bench/run_all.sh          BUILD_DIR (build-bench) holds the Release build
#
# Each benchmark's own output is shown as it runs and kept in BUILD_DIR/bench-logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-bench}

BUILD_DIR=$BUILD_DIR ./scripts/configure.sh bench
benches=(bench_fill bench_timer bench_chrom_read bench_recalc bench_report bench_overview
    bench_overview_window bench_history)
cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${benches[@]}"

logs=$BUILD_DIR/bench-logs
mkdir -p "$logs"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
export QT_QPA_PLATFORM=offscreen
status=0
for b in "${benches[@]}"; do
    echo "=== $b"
    if ! "$BUILD_DIR/bench/$b" | tee "$logs/$b.txt"; then
        echo "$b: FAILED"
        status=1
    fi
done

# The whole program, idle over the demo's folder cards (it runs the GUI build's program).
cmake --build "$BUILD_DIR" -j"$(nproc)" --target shewhart
echo "=== bench_idle"
if ! bench/bench_idle.sh "$BUILD_DIR" 30 | tee "$logs/bench_idle.txt"; then
    echo "bench_idle: FAILED"
    status=1
fi

# The program's first read of a big folder card, a new file and "Автоввод данных" against
# shewhart-cli fill (the GUI build's program and tool, the data writers of this build).
cmake --build "$BUILD_DIR" -j"$(nproc)" --target shewhart shewhart-cli bench_window_data gen_chroms
echo "=== bench_window"
if ! bench/bench_window.sh "$BUILD_DIR" | tee "$logs/bench_window.txt"; then
    echo "bench_window: FAILED"
    status=1
fi

# The lines that carry the figures, by benchmark.
pick() { grep -E "^ *($2)" "$logs/$1.txt" | sed "s/^ *//" || true; }
cpu=$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo | head -1)
echo
echo "=== Figures ($(date -u '+%Y-%m-%d %H:%M UTC'))"
echo "machine: $(nproc) cores, $cpu; load average before the run $load_before," \
    "after $(cut -d' ' -f1-3 /proc/loadavg)"
echo "folder fill vs cat, 1000 realistic files (target <= 0.5):"
pick bench_fill '(files|cat |fill, first|ratio fill / cat)' | sed 's/^/  /'
echo "idle cost of a watched, unchanged folder of 100 000 files (target < 0.5 % of a core):"
pick bench_timer '(notices|idle share|polling)' | sed 's/^/  /'
echo "refresh after one new file vs the first full read, 100 000 and 2000 files (target <= 1 %):"
pick bench_timer '(first full read|refresh after|ratio refresh)' | sed 's/^/  /'
echo "reading alone (component values) vs cat:"
pick bench_chrom_read 'ratio' | sed 's/^/  /'
echo "RecalcAndDraw vs Calc, 1000 x 6 card:"
pick bench_recalc '(Calc|RecalcAndDraw|ratio)' | sed 's/^/  /'
echo "idle program over a folder with files the card does not take (target < 2 % of a core):"
pick bench_idle 'idle' | sed 's/^/  /'
echo "the program against shewhart-cli fill: first read, one new file, Ctrl+A (targets 1.5 cpu, 2 wall, 5 %):"
pick bench_window '(---|ratio|memory a file)' | sed 's/^/  /'
echo "report of 1000 subgroups vs Calc:"
pick bench_report '(Calc|report|PDF)' | sed 's/^/  /'
echo "card overview of 100 cards: first pass, unchanged, one new chromatogram:"
pick bench_overview '(one by one|first pass|processor time|unchanged|one new)' | sed 's/^/  /'
echo "the overview window over 300 cards x 200 files: first pass, one new file, idle (targets 1.2, 2 %, 1 %):"
pick bench_overview_window '(ratio|idle|notice)' | sed 's/^/  /'
exit $status
