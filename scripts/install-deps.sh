#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Sistema Dalvek need,
# but only those that are missing, so a second run costs a few dpkg queries.
set -euo pipefail

packages=(
    # toolchain
    cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
    # Qt 6 Widgets, Qt Test, Designer forms, the offscreen/xcb platforms, Qt Multimedia for sounds
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-multimedia-dev libgl-dev
    qt6-translations-l10n
    # storage: SQLite for one PC, the PostgreSQL client library for an office's server
    libsqlite3-dev sqlite3 libpq-dev
    # printing: the CUPS library, and the scheduler the printing tests start
    libcups2-dev cups-daemon cups-client
    # tests and benchmarks; the PostgreSQL 15 server that the server tests start
    googletest libgtest-dev libgmock-dev libbenchmark-dev jq postgresql
    # fonts standing in for "MS Sans Serif" and "Garamond"
    fonts-liberation2 fonts-ebgaramond fonts-dejavu-core
    # a virtual display for running the program or taking screenshots on a machine without one
    xvfb xauth
    # desktop integration of the installed program
    desktop-file-utils xdg-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
