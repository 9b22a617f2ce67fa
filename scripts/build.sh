#!/usr/bin/env bash
# Builds the programs and the tests. Trees, under build/:
#   i686/    the shipping 32-bit programs           (bin/)
#   x86_64/  the same programs for 64-bit Windows   (bin/), and the
#            Windows-side tests run under Wine      (test-bin/)
#   native/  kestrin-preview and kestrin-disc for Linux (a release build,
#            bin/, with Debian's hardening flags), and the unit tests under
#            the sanitizers
#   fuzz/    the fuzz targets, built with clang
#
#   scripts/build.sh [all | programs | package]
# "programs" builds only what the demo needs: the two program folders, the
# tests' recorder, try's starter and kestrin-disc. "package" builds everything, then the
# Debian package build/packages/kestrin_VERSION_ARCH.deb (made with CPack).
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}

# Every time the build records (the manual pages' dates, the package's
# files) is the last commit's: two builds of one commit give the same bytes.
source scripts/source-date-epoch.sh

configure() {  # tree, then CMake arguments
    local tree=$1
    shift
    [ -f "build/$tree/build.ninja" ] || cmake -S . -B "build/$tree" -G Ninja "$@" >/dev/null
}

configure i686 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF
configure x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=MinSizeRel
# The native tree is a release build of the publisher's tools that users
# run, with Debian's compiler and hardening flags (cmake/DebianHardening.cmake),
# and the unit tests. The fuzz targets need clang: they have a tree of their own.
if [ -f build/native/CMakeCache.txt ] &&
    ! { grep -qx "CMAKE_BUILD_TYPE:STRING=Release" build/native/CMakeCache.txt &&
        ! grep -q "^CMAKE_CXX_COMPILER:.*clang" build/native/CMakeCache.txt; }; then
    echo "build.sh: build/native was configured with another build type or compiler; removing it to configure it afresh"
    rm -rf build/native
fi
CC=gcc CXX=g++ configure native -DCMAKE_BUILD_TYPE=Release
ninja --quiet -C build/i686

if [ "$what" = programs ]; then
    ninja --quiet -C build/x86_64 Kestrin Tandel Home test-recorder try-starter
    ninja --quiet -C build/native kestrin-disc
    exit 0
fi

ninja --quiet -C build/x86_64
ninja --quiet -C build/native
CC=clang CXX=clang++ configure fuzz -DCMAKE_BUILD_TYPE=Release
ninja --quiet -C build/fuzz fuzz-targets

if [ "$what" = package ]; then
    rm -rf build/packages build/native/cpack
    (cd build/native && cpack -G DEB -B cpack >cpack.log 2>&1) ||
        { cat build/native/cpack.log; exit 1; }
    mkdir -p build/packages
    cp build/native/cpack/*.deb build/packages/
    ls build/packages/*.deb
fi
