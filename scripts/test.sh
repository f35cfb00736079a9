#!/usr/bin/env bash
# Builds Sistema Dalvek and runs every test through CTest: the program's tests (among them the
# Debian package installed on this machine, with root or passwordless sudo), then the fuzzers
# (built with clang in a build of their own), each for a short bounded time.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build"
fuzz="$here/build-fuzz"

"$here/scripts/install-deps.sh" test

# The test build's install folder is a folder of its own, so that no test ever finds the files
# of a copy installed by run.sh.
prefix="$build/instalado"
configured="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
if [ ! -f "$build/build.ninja" ] || [ "$configured" != "$prefix" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_INSTALL_PREFIX="$prefix"
fi
cmake --build "$build"
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=$?
if [ -f "$build/tests/package/work/skipped" ]; then
    echo "The package test was skipped: $(cat "$build/tests/package/work/skipped")"
fi
[ "$status" -eq 0 ] || exit "$status"

if [ ! -f "$fuzz/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$here/fuzz" -B "$fuzz" -G Ninja
fi
cmake --build "$fuzz"
ctest --test-dir "$fuzz" --output-on-failure -j "$(nproc)"
