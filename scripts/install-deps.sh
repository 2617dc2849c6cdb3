#!/usr/bin/env bash
# Brings every build and test dependency onto a Debian 12 machine.
# Does nothing when everything is already installed.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libsqlite3-dev sqlite3
    libgtest-dev libgmock-dev
    libxlsxwriter-dev zlib1g-dev
    poppler-utils unzip
    fonts-dejavu-core fonts-noto-mono
    # Faces of CFF and Type 1 outlines, which reports print through Qt's
    # PDF engine: the tests of that path run on them.
    fonts-urw-base35
    # The export tests run a second time in a locale whose decimal sign is
    # a comma (de_DE.UTF-8, made below from this package's sources).
    locales
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
if [ ${#missing[@]} -ne 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A fresh Debian has no German locale made; the tests that export under it
# need the C library to know it, or they would run in C and prove nothing.
if ! locale -a 2>/dev/null | grep -ix 'de_DE\.utf-\?8' >/dev/null; then
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
