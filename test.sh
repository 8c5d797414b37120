#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
# Warnings are errors here, so a warning never lands.
BUILD_DIR=build ./scripts/build.sh -DSHEWHART_WERROR=ON
ctest --test-dir build --output-on-failure -j"$(nproc)"
