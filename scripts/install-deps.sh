#!/usr/bin/env bash
# Installs the Debian packages this project builds, tests and runs with.
# This is the one list of them; it installs only what is missing.
set -euo pipefail

PACKAGES=(
    build-essential
    ccache
    cmake
    ninja-build
    pkg-config
    qt6-base-dev
    qt6-translations-l10n
    libgl-dev
    libsqlite3-dev
    sqlite3
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    fonts-noto-cjk
    xvfb
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    echo "installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
