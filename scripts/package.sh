#!/usr/bin/env bash
# Builds the Debian package of Sistema Dalvek, sistema-dalvek_<version>_amd64.deb, in
# build-package/ (or in the folder given as the first argument) and checks it with lintian.
# The program is built alone, with Debian's hardening flags, for /opt/sistema-dalvek.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build-package"
out="$(realpath -m "${1:-$build}")"

"$here/scripts/install-deps.sh" package

if [ ! -f "$build/build.ninja" ]; then
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)"
    CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
        cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DDALVEK_BUILD_TESTS=OFF -DDALVEK_BUILD_BENCH=OFF -DDALVEK_PACKAGE=ON \
        -DCMAKE_INSTALL_PREFIX=/opt/sistema-dalvek
fi
cmake --build "$build"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out/.cpack" >/dev/null)
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
deb="$out/sistema-dalvek_${version}_$(dpkg --print-architecture).deb"
mv "$out/.cpack/$(basename "$deb")" "$deb"
rm -rf "$out/.cpack"

# lintian's errors fail the build; its warnings are shown.
lintian --fail-on error "$deb"
echo "$deb"
