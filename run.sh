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
exec "$CLI" calc examples/spirit.crd2
