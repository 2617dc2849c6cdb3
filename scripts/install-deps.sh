#!/usr/bin/env bash
# Brings every build and test dependency onto a Debian 12 machine.
# Does nothing when everything is already installed.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libsqlite3-dev sqlite3
    libgtest-dev libgmock-dev
    libxlsxwriter-dev
    poppler-utils unzip
    fonts-dejavu-core fonts-noto-mono
    # Faces of CFF and Type 1 outlines, which reports print through Qt's
    # PDF engine: the tests of that path run on them.
    fonts-urw-base35
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
