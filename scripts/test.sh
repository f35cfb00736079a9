#!/usr/bin/env bash
# Builds Sistema Dalvek and runs every test through CTest.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build"

"$here/scripts/install-deps.sh"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja
fi
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
