#!/usr/bin/env bash
# Builds Sistema Dalvek and runs every test through CTest: the program's tests, then the
# fuzzers (built with clang in a build of their own), each for a short bounded time.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build"
fuzz="$here/build-fuzz"

"$here/scripts/install-deps.sh"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja
fi
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

if [ ! -f "$fuzz/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$here/fuzz" -B "$fuzz" -G Ninja
fi
cmake --build "$fuzz"
ctest --test-dir "$fuzz" --output-on-failure -j "$(nproc)"
