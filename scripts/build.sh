#!/usr/bin/env bash
# Builds the programs and the tests. Trees, under build/:
#   i686/    the shipping 32-bit programs           (bin/)
#   x86_64/  the same programs for 64-bit Windows   (bin/), and the
#            Windows-side tests run under Wine      (test-bin/)
#   native/  the pure byte logic's unit tests and fuzz targets, for Linux
#
#   scripts/build.sh [all | programs]
# "programs" builds only what the demo needs: the two program folders, the
# tests' recorder and kestrin-disc.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}

configure() {  # tree, then CMake arguments
    local tree=$1
    shift
    [ -f "build/$tree/build.ninja" ] || cmake -S . -B "build/$tree" -G Ninja "$@" >/dev/null
}

configure i686 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF
configure x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=MinSizeRel
ninja --quiet -C build/i686

CC=clang CXX=clang++ configure native -DCMAKE_BUILD_TYPE=Debug
if [ "$what" = programs ]; then
    ninja --quiet -C build/x86_64 Kestrin Tandel Home test-recorder
    ninja --quiet -C build/native kestrin-disc
    exit 0
fi

ninja --quiet -C build/x86_64
ninja --quiet -C build/native
