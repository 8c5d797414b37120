#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test through ctest:
#  1. the sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer, clang) in build-asan
#     and all its tests, GUI tests included (offscreen);
#  2. the fuzz build (clang, no GUI) in build-fuzz: every fuzz target over its seeds and the
#     inputs of earlier crashes, then FUZZ_SECONDS (20) of fuzzing per target;
#  3. the normal build in build/ (warnings are errors) and all its tests;
#  4. the Debian package made from that build and checked (scripts/check_package.sh, which also
#     runs alone): contents, desktop entry, AppStream, MIME types, manual pages, and the unpacked
#     programs on the installed demo. Its last line is the package's verdict.
# The script stops with a non-zero status at the first stage that fails.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
jobs=$(nproc)

echo "=== 1/4 sanitizer build (build-asan): AddressSanitizer + UndefinedBehaviorSanitizer"
PRESET=asan ./scripts/build.sh
ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "=== 2/4 fuzz build (build-fuzz): seeds and regressions, then ${FUZZ_SECONDS:-20} s per target"
FUZZ_JOBS=$jobs BUILD_DIR=build-fuzz ./scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
cmake --build build-fuzz -j"$jobs"
ctest --test-dir build-fuzz --output-on-failure -R '^fuzz_'

echo "=== 3/4 normal build (build)"
# Warnings are errors here, so a warning never lands.
PRESET=default ./scripts/build.sh -DSHEWHART_WERROR=ON
ctest --test-dir build --output-on-failure -j"$jobs"

echo "=== 4/4 Debian package (build): contents, desktop entry, AppStream, the unpacked programs"
BUILD_DIR=build ./scripts/check_package.sh
