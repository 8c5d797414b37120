#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer, no GUI)
# and runs each for SECONDS.
#
#   scripts/fuzz.sh SECONDS [TARGET…]     targets: fuzz_chrom fuzz_card_file … (default: all)
#
# Environment: BUILD_DIR (build-fuzz), FUZZ_JOBS (targets run at once, 1), FUZZ_NICE (1: run
# at low priority). Each target starts from its seeds (fuzz/corpus/NAME, the chromatogram
# writer's seed files for fuzz_chrom) and the inputs of earlier crashes (fuzz/regressions/NAME);
# what it learns stays in BUILD_DIR/fuzz-corpus/NAME for the next run. A crash, a leak, a hang
# (an input over 30 s) or memory over 2 GB fails the run; the input is kept in
# BUILD_DIR/fuzz-artifacts/. Exit status: 0 all targets clean, 1 a target failed.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
    echo "usage: scripts/fuzz.sh SECONDS [TARGET…]" >&2
    exit 2
fi
seconds=$1
shift
BUILD_DIR=${BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-1}

all_targets=()
for src in fuzz/fuzz_*.cpp; do
    all_targets+=("$(basename "$src" .cpp)")
done
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=("${all_targets[@]}")
fi
for t in "${targets[@]}"; do
    if [ ! -f "fuzz/$t.cpp" ]; then
        echo "fuzz.sh: no target $t (there are: ${all_targets[*]})" >&2
        exit 2
    fi
done

BUILD_DIR=$BUILD_DIR ./scripts/configure.sh fuzz
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${targets[@]}" gen_chroms

out=$BUILD_DIR/fuzz-logs
artifacts=$BUILD_DIR/fuzz-artifacts
mkdir -p "$out" "$artifacts"
seeds_chrom=$BUILD_DIR/fuzz-seeds/chrom
rm -rf "$seeds_chrom"
"$BUILD_DIR/tools/gen_chroms" --seeds "$seeds_chrom" >/dev/null

nice_cmd=()
if [ "${FUZZ_NICE:-0}" = 1 ]; then
    nice_cmd=(nice -n 10)
fi

# Runs one target; its libFuzzer output goes to fuzz-logs/TARGET.log.
run_target() {
    local t=$1 name=${1#fuzz_}
    local corpus=$BUILD_DIR/fuzz-corpus/$name
    mkdir -p "$corpus"
    local dirs=("$corpus")
    [ -d "fuzz/corpus/$name" ] && dirs+=("fuzz/corpus/$name")
    [ "$name" = chrom ] && dirs+=("$seeds_chrom")
    [ -d "fuzz/regressions/$name" ] && dirs+=("fuzz/regressions/$name")
    local options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048
        -print_final_stats=1 -artifact_prefix="$artifacts/$t-")
    [ -f "fuzz/$t.dict" ] && options+=(-dict="fuzz/$t.dict")
    # The outer limit stops a target that hangs before its clock starts.
    timeout --kill-after=10 $((seconds + 300)) "${nice_cmd[@]}" \
        "$BUILD_DIR/fuzz/$t" "${options[@]}" "${dirs[@]}" >"$out/$t.log" 2>&1
}

pids=()
names=()
for t in "${targets[@]}"; do
    run_target "$t" &
    pids+=($!)
    names+=("$t")
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
done

failed=0
echo "fuzz summary ($seconds s per target):"
for i in "${!pids[@]}"; do
    t=${names[$i]}
    status=0
    wait "${pids[$i]}" || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$t.log" | tail -1)
    corpus=$(find "$BUILD_DIR/fuzz-corpus/${t#fuzz_}" -type f | wc -l)
    if [ "$status" -eq 0 ]; then
        printf '  %-22s %10s runs, corpus %5s inputs   OK\n' "$t" "${runs:-?}" "$corpus"
    else
        failed=1
        printf '  %-22s %10s runs   FAILED (status %s)\n' "$t" "${runs:-?}" "$status"
        grep -E "^(==[0-9]+==ERROR|SUMMARY|.*runtime error|fuzz_[a-z0-9_]+: )" "$out/$t.log" |
            head -5 | sed 's/^/      /'
        grep -E "^artifact_prefix|Test unit written" "$out/$t.log" | sed 's/^/      /'
        echo "      log: $out/$t.log"
    fi
done
if [ "$failed" -ne 0 ]; then
    echo "fuzz: FAILED. Add the input to fuzz/regressions/NAME/ once the reader is fixed."
    exit 1
fi
echo "fuzz: all targets clean"
