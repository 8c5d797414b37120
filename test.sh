#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test through ctest:
#  1. the sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer, clang) in build-asan
#     and all its tests, GUI tests included (offscreen);
#  2. the fuzz build (clang, no GUI) in build-fuzz, only the fuzz targets and what they link:
#     every fuzz target over its seeds and the inputs of earlier crashes, then FUZZ_SECONDS (20)
#     of fuzzing per target;
#  3. the normal build in build/ (warnings are errors) and all its tests;
#  4. the Debian package made from that build and checked (scripts/check_package.sh, which also
#     runs alone): contents, desktop entry, AppStream, MIME types, manual pages, and the unpacked
#     programs on the installed demo. Its last line is the package's verdict.
# The script stops with a non-zero status at the first stage that fails and prints the time of
# each stage at the end.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

# The time of each stage, printed at the end (also when a stage fails).
stage_names=()
stage_times=()
stage_start=$SECONDS
stage() {
    if [ ${#stage_names[@]} -gt 0 ]; then
        stage_times+=($((SECONDS - stage_start)))
    fi
    stage_names+=("$1")
    stage_start=$SECONDS
    echo "=== $1"
}
print_times() {
    local status=$?
    if [ ${#stage_times[@]} -lt ${#stage_names[@]} ]; then
        stage_times+=($((SECONDS - stage_start)))
    fi
    echo "=== stage times (s)"
    for i in "${!stage_names[@]}"; do
        printf '%6s  %s\n' "${stage_times[$i]}" "${stage_names[$i]}"
    done
    printf '%6s  in all%s\n' "$SECONDS" "$([ "$status" -ne 0 ] && echo ", FAILED")"
}
trap print_times EXIT

stage "0/4 set-up: the system's packages"
./scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

stage "1/4 sanitizer build (build-asan): AddressSanitizer + UndefinedBehaviorSanitizer"
PRESET=asan ./scripts/build.sh
ctest --test-dir build-asan --output-on-failure -j"$jobs"

stage "2/4 fuzz build (build-fuzz): seeds and regressions, then ${FUZZ_SECONDS:-20} s per target"
# fuzz.sh builds only the fuzz targets and what they link (the core and the seed writer); the
# rest of that tree is the sanitizer build's and is not built twice.
FUZZ_JOBS=$jobs BUILD_DIR=build-fuzz ./scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
ctest --test-dir build-fuzz --output-on-failure -R '^fuzz_'

stage "3/4 normal build (build)"
# Warnings are errors here, so a warning never lands.
PRESET=default ./scripts/build.sh -DSHEWHART_WERROR=ON
ctest --test-dir build --output-on-failure -j"$jobs"

stage "4/4 Debian package (build): contents, desktop entry, AppStream, the unpacked programs"
BUILD_DIR=build ./scripts/check_package.sh
