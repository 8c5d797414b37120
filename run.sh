#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
BUILD_DIR=build ./scripts/build.sh
GUI=build/src/app/shewhart
CLI=build/src/cli/shewhart-cli
if [ -x "$GUI" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec "$GUI" "$@"
fi
if [ -x "$GUI" ]; then
    echo "Нет дисплея: окно программы не открыть. Работа без окна: $CLI (см. README)."
fi
# Without a display the demo shows the whole path: the demo card is filled from its folder of
# chromatograms, its report written as PDF and its limits printed.
OUT=build/demo
mkdir -p "$OUT"
echo "== shewhart-cli fill examples/demo/demo_x.crd2 -o $OUT/demo_x.crd2"
"$CLI" fill examples/demo/demo_x.crd2 -o "$OUT/demo_x.crd2"
echo "== shewhart-cli report $OUT/demo_x.crd2 -o $OUT/demo_x.pdf"
"$CLI" report "$OUT/demo_x.crd2" -o "$OUT/demo_x.pdf"
echo "Отчёт: $OUT/demo_x.pdf"
echo "== shewhart-cli calc $OUT/demo_x.crd2"
exec "$CLI" calc "$OUT/demo_x.crd2"
