#!/usr/bin/env bash
# Installs the Debian packages that building (and, with "run", showing) the program needs,
# when they are missing. Sourced by run.sh and test.sh.
set -euo pipefail

need_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

BUILD_PACKAGES=(cmake make g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev libsqlite3-dev libpq-dev libxlsxwriter-dev libminizip-dev zlib1g-dev libzint-dev qt6-translations-l10n)
# What the program loads at run time besides its libraries: the SVG icon engine (its window icon)
# and the fonts it prints with.
RUN_PACKAGES=(libqt6svg6 fonts-noto-cjk fonts-dejavu-core)
# The tests read printed PDFs back as text (pdftotext, pdfinfo), printed with the fonts the
# program prints with: Noto CJK for Chinese, DejaVu Sans for Latin letters and digits; they
# unpack Excel workbooks (unzip) to read them cell by cell, and read label and card barcodes
# back with zbarimg.
# The tests run the server engine against a throwaway PostgreSQL cluster of their own.
TEST_PACKAGES=(poppler-utils unzip zbar-tools postgresql "${RUN_PACKAGES[@]}")
