#!/usr/bin/env bash
# Installs the Debian packages that building, the demo and the tests need,
# where they are missing. Runs as root or through sudo.
set -euo pipefail

packages=(
    cmake ninja-build
    g++-mingw-w64-i686 g++-mingw-w64-x86-64   # the Windows cross compilers
    wine wine64                               # runs the x86-64 build
    clang libclang-rt-14-dev                  # sanitizers and libFuzzer
    googletest libgtest-dev                   # sources for mingw, native library
    python3                                   # makes the launcher icon; checks resources
    libcli11-dev nlohmann-json3-dev           # kestrin-preview's arguments and JSON
    libisofs-dev pkg-config                   # kestrin-disc writes its images with libisofs
    xorriso                                   # the disc tests extract images; the disc bench
    python3-pil                               # LAUNCHER_ICON: a publisher's .png or .ico
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
# Wine's recommended packages (fonts, sound, a 32-bit loader) are not needed.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
