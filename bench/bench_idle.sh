#!/usr/bin/env bash
# CPU of the idle program with a folder card open whose folder holds files the card does not take
# (the demo: 7 calibration runs among 60 chromatograms; the mean card of subgroups of 5 leaves 3
# analyses over, the gas card takes analyses only). Target: under 2 % of a core, as for an
# unchanged folder.
#
#   bench/bench_idle.sh [BUILD_DIR] [SECONDS]      build-bench, 30 s of measurement per card
#
# The real program runs offscreen on a copy of the demo with a home folder of its own; after the
# card has been filled (10 s), its processor time (user + system, /proc) is read over SECONDS.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build-bench}
SECONDS_MEASURED=${2:-30}
APP=$BUILD_DIR/src/app/shewhart
[ -x "$APP" ] || cmake --build "$BUILD_DIR" --target shewhart >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r examples/demo "$work/demo"
tick=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

for card in demo_x.crd2 demo_gas.crd2; do
    home="$work/home-$card"
    mkdir -p "$home"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
        "$APP" "$work/demo/$card" >/dev/null 2>&1 &
    pid=$!
    sleep 10
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "idle: the program ended early on $card" >&2
        exit 1
    fi
    before=$(cpu_ticks "$pid")
    sleep "$SECONDS_MEASURED"
    after=$(cpu_ticks "$pid")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v d=$((after - before)) -v t="$tick" -v s="$SECONDS_MEASURED" -v c="$card" \
        'BEGIN { printf "idle %s: %.2f %% of a core (%d ticks of 1/%d s in %d s; target < 2 %%)\n", c, 100 * d / t / s, d, t, s }'
done
