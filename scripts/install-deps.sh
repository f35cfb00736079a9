#!/usr/bin/env bash
# Installs the Debian 12 packages that Sistema Dalvek needs, but only those that are missing,
# so a second run costs a few dpkg queries.
#
#   install-deps.sh GROUP...
#
#   run      building and running the program (run.sh)
#   package  run, and building and checking the Debian package (package.sh)
#   test     package, and the tests, the benchmarks and the fuzzers (test.sh)
set -euo pipefail

run_packages=(
    # toolchain
    cmake ninja-build g++ pkg-config
    # Qt 6 Widgets, Designer forms, the xcb/offscreen platforms, Qt Multimedia for sounds, and
    # Qt's own Portuguese texts
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-multimedia-dev libgl-dev
    qt6-translations-l10n
    # storage: SQLite for one PC, the PostgreSQL client library for an office's server
    libsqlite3-dev libpq-dev
    # printing: the CUPS library
    libcups2-dev
    # fonts standing in for "MS Sans Serif" and "Garamond" (URW's Palatino where Garamond's
    # figures and bold letters fall short); DejaVu Sans Mono for the PDF pages, and for the
    # letters it lacks Noto Sans Mono CJK (Chinese, Japanese, Korean) and Symbola (symbols and
    # emoji, in outlines that a PDF can embed)
    fonts-liberation2 fonts-ebgaramond fonts-urw-base35 fonts-dejavu-core
    fonts-noto-cjk fonts-symbola
    # the desktop's open action, for the guide and the contact address
    xdg-utils
)
package_packages=(
    # dpkg-shlibdeps (the package's dependencies), lintian, and the entry's checker
    dpkg-dev file lintian desktop-file-utils
)
test_packages=(
    # the fuzzers' toolchain
    clang libclang-rt-14-dev
    # the scheduler the printing tests start, and its filters, which turn the program's PDF
    # pages into what a printer with a driver needs
    cups-daemon cups-client cups-filters cups-core-drivers
    # reading printouts and files back as a person would: PDF text and pages (poppler-utils),
    # PostScript drawn (ghostscript) and read by OCR (tesseract-ocr), a PostScript driver for a
    # test queue (ppdc of cups-ppdc), spreadsheets read by Python's csv module
    poppler-utils ghostscript tesseract-ocr cups-ppdc python3
    # tests and benchmarks; sqlite3 reads the cards that the package test stores
    googletest libgtest-dev libgmock-dev libbenchmark-dev jq sqlite3
    # the PostgreSQL 15 server that the server tests start
    postgresql
)

if [ $# -eq 0 ]; then
    echo "usage: $0 run|package|test..." >&2
    exit 2
fi
packages=()
for group in "$@"; do
    case "$group" in
        run) packages+=("${run_packages[@]}") ;;
        package) packages+=("${run_packages[@]}" "${package_packages[@]}") ;;
        test) packages+=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
        *)
            echo "$0: unknown group '$group' (run, package or test)" >&2
            exit 2
            ;;
    esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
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
