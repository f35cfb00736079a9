#!/usr/bin/env bash
# Builds Sistema Dalvek, installs the program folder and starts the program from it.
# The folder defaults to ~/.local/opt/sistema-dalvek; DALVEK_PREFIX chooses another one.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build"

"$here/scripts/install-deps.sh"

prefix_arg=()
if [ -n "${DALVEK_PREFIX:-}" ]; then
    prefix_arg=(-DCMAKE_INSTALL_PREFIX="$DALVEK_PREFIX")
fi
if [ ! -f "$build/build.ninja" ] || [ ${#prefix_arg[@]} -gt 0 ]; then
    cmake -S "$here" -B "$build" -G Ninja "${prefix_arg[@]}"
fi
cmake --build "$build"
cmake --install "$build" --strip >/dev/null

prefix="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")"
cd "$prefix"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting the program on a virtual display (Xvfb)." >&2
    exec xvfb-run -a ./SistemaDalvek
fi
exec ./SistemaDalvek
