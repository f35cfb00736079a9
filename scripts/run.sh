#!/usr/bin/env bash
# Builds Sistema Dalvek alone (no tests, no benchmarks) in build-run/, installs the program
# folder and starts the program from it. The folder defaults to ~/.local/opt/sistema-dalvek;
# DALVEK_PREFIX chooses another one. Without a desktop it installs and says how to start it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build-run"
prefix="$(realpath -m "${DALVEK_PREFIX:-$HOME/.local/opt/sistema-dalvek}")"

"$here/scripts/install-deps.sh" run

configured="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
if [ ! -f "$build/build.ninja" ] || [ "$configured" != "$prefix" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DDALVEK_BUILD_TESTS=OFF -DDALVEK_BUILD_BENCH=OFF \
        -DCMAKE_INSTALL_PREFIX="$prefix"
fi
cmake --build "$build"
cmake --install "$build" --strip >/dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Sistema Dalvek is installed in $prefix; it needs a desktop: start it there from the application menu (Sistema Dalvek) or with: cd '$prefix' && ./SistemaDalvek"
    exit 0
fi
cd "$prefix"
exec ./SistemaDalvek
