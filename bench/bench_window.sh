#!/usr/bin/env bash
# The real program against `shewhart-cli fill`, side by side in one run, on a gas card of 1000
# subgroups over a folder of many small chromatograms and over a folder of realistic ones:
#
#  1. the first read: the program opened on the card (filled and drawn: --screenshot grabs the
#     window 1.5 s after the card is open, which is taken off its wall time) against the fill
#     of the same card and folder by the tool; processor time (user + system), wall time,
#     largest resident size, and the memory a file beyond a folder of 1000 files (the card's
#     size);
#  2. one new file dropped into the folder with the card open: the program's own processor time
#     (/proc/PID/stat) until it is idle again, less its idle time over as long, against the
#     tool's fill of the whole folder; the bytes it read meanwhile (/proc/PID/io) beside the
#     folder's size;
#  3. with a display (Xvfb): "Автоввод данных" (Ctrl+A) on that card, then a new file and Ctrl+A
#     straight after it (before the timer's step), and Ctrl+A on a card of the same
#     chromatograms picked (manual input), which reads its files again.
#
#   bench/bench_window.sh [BUILD_DIR] [SMALL] [REALISTIC]     build-bench, 100000, 6000
#
# BENCH_PLATFORM=offscreen runs the program without a display (no Ctrl+A then); by default it
# runs on an Xvfb of its own when there is one. The folders are written under BENCH_TMP (/tmp).
# SHEWHART_APP and SHEWHART_CLI run other builds of the two programs; the data writers are
# always BUILD_DIR's. SHEWHART_APP_BEFORE names an earlier build of the program, measured in the
# same run beside SHEWHART_APP on the same folders and against the same fills of the tool (its
# lines are marked "before").
#
# The floor: bench_qt_floor (an empty main window in a process of the same Qt libraries, grabbed
# 1.5 s after it is shown) is started as the program is, and its processor time is printed
# beside the first read: the ratio of the program's time beyond that floor to the tool's.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build-bench}
SMALL=${2:-100000}
REALISTIC=${3:-6000}
APP=${SHEWHART_APP:-$BUILD_DIR/src/app/shewhart}
CLI=${SHEWHART_CLI:-$BUILD_DIR/src/cli/shewhart-cli}
APP_BEFORE=${SHEWHART_APP_BEFORE:-}
DATA=$BUILD_DIR/bench/bench_window_data
GEN=$BUILD_DIR/tools/gen_chroms
FLOOR=$BUILD_DIR/bench/bench_qt_floor
for p in "$APP" "$CLI" "$DATA" "$GEN" "$FLOOR"; do
    [ -x "$p" ] || cmake --build "$BUILD_DIR" --target shewhart shewhart-cli bench_window_data \
        gen_chroms bench_qt_floor >/dev/null
done
if [ -n "$APP_BEFORE" ] && [ ! -x "$APP_BEFORE" ]; then
    echo "SHEWHART_APP_BEFORE: $APP_BEFORE is no program" >&2
    exit 1
fi

work=$(mktemp -d "${BENCH_TMP:-/tmp}/shewhart-bench-window-XXXXXX")
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

platform=${BENCH_PLATFORM:-}
if [ -z "$platform" ]; then
    if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then platform=xvfb; else platform=offscreen; fi
fi
if [ "$platform" = xvfb ]; then
    for n in $(seq 150 199); do [ -e "/tmp/.X11-unix/X$n" ] || { display=:$n; break; }; done
    Xvfb "$display" -screen 0 1400x900x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=$display
    unset QT_QPA_PLATFORM
    sleep 1
else
    export QT_QPA_PLATFORM=offscreen
fi
tick=$(getconf CLK_TCK)
ms_per_tick=$((1000 / tick))

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
read_bytes() { awk '/^rchar/ {print $2}' "/proc/$1/io"; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
folder_bytes() { du -sb "$1" | cut -f1; }
warm() { find "$1" -type f -exec cat {} + >/dev/null; }

# The program (PROGRAM, SHEWHART_APP unless set) with a home of its own for each start: no
# settings, recent cards or questions.
app() {
    local home
    home=$(mktemp -d "$work/home-XXXXXX")
    mkdir -m 700 "$home/run"
    exec env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" \
        "${PROGRAM:-$APP}" "$@"
}
export -f app
export APP work

# "user system elapsed maxrss_kib" of a command, by /usr/bin/time.
timed() {
    local out=$work/time.txt
    /usr/bin/time -f '%U %S %e %M' -o "$out" "$@" >/dev/null 2>&1 || true
    tail -1 "$out"
}

# Waits until the process has used at most one tick over a whole second (at most 600 s).
wait_idle() {
    local pid=$1 before after
    for _ in $(seq 600); do
        before=$(cpu_ticks "$pid")
        sleep 1
        after=$(cpu_ticks "$pid")
        [ $((after - before)) -le 1 ] && return 0
    done
    return 1
}

# The program started on CARD, left running: its pid in app_pid, once it is idle.
start_app() {
    app "$1" >/dev/null 2>&1 &
    app_pid=$!
    sleep 2
    wait_idle "$app_pid"
}
stop_app() {
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}

# Processor time (ms) the running program spends on AFTER (a command: the drop of a file, a
# key), from the moment before it until the program is idle again and at least SECONDS later,
# less what it spends idle over as long; also the bytes it read meanwhile. Prints "ms bytes".
cost_of() {
    local seconds=$1
    shift
    local i0 i1 c0 c1 b0 b1 t0 t1
    i0=$(cpu_ticks "$app_pid")
    t0=$(date +%s.%N)
    sleep "$seconds"
    i1=$(cpu_ticks "$app_pid")
    c0=$(cpu_ticks "$app_pid")
    b0=$(read_bytes "$app_pid")
    t0=$(date +%s.%N)
    "$@"
    sleep "$seconds"
    wait_idle "$app_pid"
    c1=$(cpu_ticks "$app_pid")
    b1=$(read_bytes "$app_pid")
    t1=$(date +%s.%N)
    awk -v c=$((c1 - c0)) -v i=$((i1 - i0)) -v s="$seconds" -v t0="$t0" -v t1="$t1" \
        -v m="$ms_per_tick" -v b=$((b1 - b0)) \
        'BEGIN { idle = i * (t1 - t0) / s; v = (c - idle) * m; printf "%d %d\n", (v < 0 ? 0 : v), b }'
}

# The program's window, for the keys.
key_to_app() {
    local wid
    wid=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1)
    [ -n "$wid" ] || return 1
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    xdotool key --clearmodifiers "$1"
}

# Moves a file into the folder and presses a key in the program's window straight after.
drop_and_key() {
    mv "$1" "$2"
    key_to_app "$3"
}

# The first read of the program PROGRAM (label LABEL) on CARD, medians of 3: "cpu_ms wall_ms
# rss_kib".
first_read() {
    local card=$1 cpu=() wall=() rss=()
    for run in 1 2 3; do
        read -r u s e m < <(timed bash -c 'app "$@"' app "$card" --screenshot="$work/shot.png")
        cpu+=("$(awk -v u="$u" -v s="$s" 'BEGIN {print (u + s) * 1000}')")
        wall+=("$(awk -v e="$e" 'BEGIN {print (e - 1.5) * 1000}')")
        rss+=("$m")
    done
    echo "$(printf '%s\n' "${cpu[@]}" | median) $(printf '%s\n' "${wall[@]}" | median)" \
        "$(printf '%s\n' "${rss[@]}" | median)"
}

# What the program PROGRAM costs once its card is open: new files, Ctrl+A, picked files. Takes
# its files from SPARE; CC is the tool's fill (ms cpu), TAG marks the lines.
window_costs() {
    local label=$1 folder=$2 spare=$3 card=$4 picked=$5 bytes=$6 cc=$7 tag=$8
    # One new file with the card open: the program alone, as the analyst runs it.
    start_app "$card"
    local costs=() read=()
    for k in 1 2 3; do
        local name
        name=$(ls "$spare" | sort | head -1)
        read -r c b < <(cost_of 6 mv "$spare/$name" "$folder/$name")
        costs+=("$c")
        read+=("$b")
    done
    local nc nb
    nc=$(printf '%s\n' "${costs[@]}" | median)
    nb=$(printf '%s\n' "${read[@]}" | median)
    echo "one new file, window$tag:    ${nc} ms cpu (median of 3: ${costs[*]}), read $((nb / 1024)) KiB of the folder's $((bytes / 1024)) KiB"
    echo "  ratio new file / fill ($label$tag)   $(awk -v a="$nc" -v b="$cc" 'BEGIN { printf "%.2f", 100 * a / b }') % cpu (target <= 5 %)"
    if [ "$platform" = xvfb ]; then
        read -r c b < <(cost_of 2 key_to_app ctrl+a)
        echo "Автоввод данных (Ctrl+A), folder card$tag: ${c} ms cpu, read $((b / 1024)) KiB"
        echo "  ratio Ctrl+A / fill ($label$tag)   $(awk -v a="$c" -v b="$cc" 'BEGIN { printf "%.2f", 100 * a / b }') % cpu"
        # A new file and Ctrl+A straight after it, before the timer's step: both reads count.
        local last
        last=$(ls "$spare" | sort | head -1)
        read -r c b < <(cost_of 2 drop_and_key "$spare/$last" "$folder/$last" ctrl+a)
        echo "one new file and Ctrl+A at once, folder card$tag: ${c} ms cpu, read $((b / 1024)) KiB"
        echo "  ratio new file + Ctrl+A / fill ($label$tag)   $(awk -v a="$c" -v b="$cc" 'BEGIN { printf "%.2f", 100 * a / b }') % cpu (target <= 5 %)"
    fi
    stop_app
    if [ "$platform" = xvfb ]; then
        start_app "$picked"
        read -r c b < <(cost_of 2 key_to_app ctrl+a)
        echo "Автоввод данных (Ctrl+A), picked chromatograms (1000)$tag: ${c} ms cpu, read $((b / 1024)) KiB"
        echo "  ratio re-read picked / fill ($label$tag)   $(awk -v a="$c" -v b="$cc" 'BEGIN { printf "%.2f", 100 * a / b }') % cpu"
        stop_app
    fi
}

report_folder() {
    local label=$1 folder=$2 spare=$3 files=$4
    local card=$work/$label.crd2 picked=$work/$label-picked.crd2
    "$DATA" card "$card" "$folder"
    "$DATA" card "$picked" "$folder" --picked
    warm "$folder"
    local bytes
    bytes=$(folder_bytes "$folder")

    echo "--- $label: $files files, $((bytes / 1048576)) MiB, card: gas, 1000 subgroups ($platform)"
    local cli_cpu=() cli_wall=() cli_rss=()
    for run in 1 2 3; do
        read -r u s e m < <(timed "$CLI" fill "$card" -o "$work/filled.crd2")
        cli_cpu+=("$(awk -v u="$u" -v s="$s" 'BEGIN {print (u + s) * 1000}')")
        cli_wall+=("$(awk -v e="$e" 'BEGIN {print e * 1000}')")
        cli_rss+=("$m")
    done
    local cc cw cr wc ww wr
    cc=$(printf '%s\n' "${cli_cpu[@]}" | median)
    cw=$(printf '%s\n' "${cli_wall[@]}" | median)
    cr=$(printf '%s\n' "${cli_rss[@]}" | median)
    read -r wc ww wr < <(PROGRAM=$APP first_read "$card")
    echo "shewhart-cli fill:       ${cc} ms cpu, ${cw} ms wall, largest resident $((cr / 1024)) MiB (medians of 3)"
    echo "window, first read:      ${wc} ms cpu, ${ww} ms wall, largest resident $((wr / 1024)) MiB (medians of 3)"
    echo "  ratio window / fill ($label)   $(ratio "$wc" "$cc") cpu (target <= 1.5), $(ratio "$ww" "$cw") wall (target <= 2)"
    echo "  beyond the floor ($label)   ($wc - $floor_cpu) / $cc = $(awk -v a="$wc" -v f="$floor_cpu" -v b="$cc" 'BEGIN { printf "%.2f", (a - f) / b }') cpu (the empty Qt program's start taken off the window's)"
    echo "  memory a file, window ($label)   $(awk -v a="$wr" -v b="$base_rss" -v n="$files" 'BEGIN { printf "%.2f", (a - b) / (n - 1000) }') KiB beyond a folder of 1000 (target <= 2)"
    if [ -n "$APP_BEFORE" ]; then
        local bc bw br
        read -r bc bw br < <(PROGRAM=$APP_BEFORE first_read "$card")
        echo "window, first read, before: ${bc} ms cpu, ${bw} ms wall, largest resident $((br / 1024)) MiB (medians of 3)"
        echo "  ratio window / fill ($label, before)   $(ratio "$bc" "$cc") cpu, $(ratio "$bw" "$cw") wall"
    fi
    # Two files each for the new file and "new file and Ctrl+A" of each program.
    PROGRAM=$APP window_costs "$label" "$folder" "$spare" "$card" "$picked" "$bytes" "$cc" ""
    if [ -n "$APP_BEFORE" ]; then
        PROGRAM=$APP_BEFORE window_costs "$label" "$folder" "$spare" "$card" "$picked" "$bytes" \
            "$cc" ", before"
    fi
}

echo "=== bench_window $(date -u '+%Y-%m-%d %H:%M UTC'): $(nproc) cores," \
    "$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo | head -1), load average $(cut -d' ' -f1-3 /proc/loadavg)"

# The program over a folder of 1000 files, the card's size: what a file beyond them costs is
# measured against it.
"$DATA" small "$work/base" 1000
"$DATA" card "$work/base.crd2" "$work/base"
read -r u s e base_rss < <(timed bash -c 'app "$@"' app "$work/base.crd2" --screenshot="$work/shot.png")
echo "window over 1000 small files (start-up, the card's 1000 subgroups): $(awk -v u="$u" -v s="$s" 'BEGIN {print (u + s) * 1000}') ms cpu, $(awk -v e="$e" 'BEGIN {print (e - 1.5) * 1000}') ms wall, largest resident $((base_rss / 1024)) MiB"
# The floor: an empty Qt Widgets program of the same libraries, started and grabbed as the
# program is (median of 3).
floor_runs=()
for run in 1 2 3; do
    read -r u s e m < <(PROGRAM=$FLOOR timed bash -c 'app "$@"' app --screenshot="$work/floor.png")
    floor_runs+=("$(awk -v u="$u" -v s="$s" 'BEGIN {print (u + s) * 1000}')")
done 2>/dev/null
floor_cpu=$(printf '%s\n' "${floor_runs[@]}" | median)
echo "empty Qt Widgets program of the same libraries (bench_qt_floor), start and one window: ${floor_cpu} ms cpu (median of 3: ${floor_runs[*]})"
read -r u s e m < <(timed "$CLI" fill "$work/base.crd2" -o "$work/filled.crd2")
echo "shewhart-cli fill over the same: $(awk -v u="$u" -v s="$s" 'BEGIN {print (u + s) * 1000}') ms cpu, $(awk -v e="$e" 'BEGIN {print e * 1000}') ms wall, largest resident $((m / 1024)) MiB"

# Four new files for each program measured.
spares=4
[ -n "$APP_BEFORE" ] && spares=8

if [ "$SMALL" -gt 0 ]; then
    echo "generating $SMALL small chromatograms …"
    "$DATA" small "$work/small" "$SMALL"
    "$DATA" small "$work/small-spare" "$spares" "$SMALL"
    report_folder small "$work/small" "$work/small-spare" "$SMALL"
    rm -rf "$work/small" "$work/small-spare"
fi
if [ "$REALISTIC" -gt 0 ]; then
    echo "generating $REALISTIC realistic chromatograms (tools/gen_chroms) …"
    "$GEN" "$work/real" "$((REALISTIC + spares))" 5 >/dev/null
    mkdir -p "$work/real-spare"
    # The latest files wait aside; each arrives later by a move, as a finished file would.
    ls "$work/real" | sort | tail -"$spares" | while read -r n; do mv "$work/real/$n" "$work/real-spare/$n"; done
    touch -d '1 hour ago' "$work/real"/* "$work/real-spare"/*
    report_folder realistic "$work/real" "$work/real-spare" "$REALISTIC"
fi
echo "load average after the run $(cut -d' ' -f1-3 /proc/loadavg)"
