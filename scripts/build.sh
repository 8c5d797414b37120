#!/usr/bin/env bash
# Configures and builds a preset of CMakePresets.json: PRESET (default) into its folder, or into
# BUILD_DIR when set; further arguments are CMake options (-DSHEWHART_WERROR=ON …).
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET=${PRESET:-default}
./scripts/configure.sh "$PRESET" ${BUILD_TYPE:+-DCMAKE_BUILD_TYPE="$BUILD_TYPE"} "$@"
if [ -n "${BUILD_DIR:-}" ]; then
    dir=$BUILD_DIR
else
    case $PRESET in
    default) dir=build ;;
    *) dir=build-$PRESET ;;
    esac
fi
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --build "$dir" -j"$(nproc)"
