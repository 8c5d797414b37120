#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, only when some are missing.
# The one place where the package set is named.
set -euo pipefail

PACKAGES=(
    # build
    build-essential cmake ninja-build pkg-config ccache clang-format
    # Qt 6 and friends
    qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-svg-dev qt6-image-formats-plugins
    qt6-translations-l10n libgl-dev libxkbcommon-dev
    # Excel workbook export
    libxlsxwriter-dev
    # report fonts (Liberation Sans stands in for Arial)
    fonts-dejavu-core fonts-liberation2 fonts-croscore
    # fuzzing and sanitizers with clang
    clang libclang-rt-14-dev
    # running and looking at the program without a desktop
    xvfb xauth x11-utils poppler-utils imagemagick
    # opening exported reports in tests (OpenDocument and Excel packages)
    unzip
    # the users' own locale (ru_RU.UTF-8): the tests run under it as well as under C.UTF-8
    locales
    # the Debian package: dependencies from the binaries, checks of the desktop entry, the
    # AppStream metadata and the package itself
    dpkg-dev desktop-file-utils appstream lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq "${missing[@]}"
fi

# The Russian locale, generated once: number texts must not depend on the C library's locale.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
    echo "setup: generating the locale ru_RU.UTF-8"
    $SUDO localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
