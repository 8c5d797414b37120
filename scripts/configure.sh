#!/usr/bin/env bash
# Configures a build from a preset of CMakePresets.json (default, asan, fuzz, bench), with ccache
# when it is there; BUILD_DIR, when set, takes the place of the preset's folder.
#
#   scripts/configure.sh PRESET [-DOPTION=…]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:?usage: scripts/configure.sh PRESET [-DOPTION=...]}
shift
args=(--preset "$preset")
if [ -n "${BUILD_DIR:-}" ]; then
    args+=(-B "$BUILD_DIR")
fi
if command -v ccache >/dev/null 2>&1; then
    # Paths relative to the checkout, so a fresh clone elsewhere still hits the cache.
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
    args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake "${args[@]}" "$@" >/dev/null
