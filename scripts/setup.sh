#!/usr/bin/env bash
# Installs the Debian packages that building, the demo and the tests need,
# where they are missing, and makes 32-bit Windows programs runnable under
# Wine. Runs as root or through sudo; a second run changes nothing. Ends with
# one line that says what it changed on this machine.
set -euo pipefail

packages=(
    cmake ninja-build
    g++                                       # the publisher's tools, as Debian builds them
    g++-mingw-w64-i686 g++-mingw-w64-x86-64   # the Windows cross compilers
    wine wine64 wine32:i386                   # runs the 64- and 32-bit builds
    clang libclang-rt-dev                     # sanitizers and libFuzzer
    googletest libgtest-dev                   # sources for mingw, native library
    python3                                   # makes the launcher icon; checks resources
    libcli11-dev nlohmann-json3-dev           # kestrin-preview's arguments and JSON
    libisofs-dev pkg-config                   # kestrin-disc writes its images with libisofs
    xorriso                                   # the disc tests extract images; the disc bench
    udftools genisoimage python3-pycdlib      # the UDF discs that check's tests read
    bubblewrap                                # kestrin-disc try's sandbox
    python3-pil                               # LAUNCHER_ICON: a publisher's .png or .ico
    dpkg-dev file help2man                    # the Debian package: its dependencies, its manual pages
    lintian                                   # the package test checks it
)

source "$(dirname "$0")/lib.sh"
changed=()
# apt's own output goes here; it is shown only when a step fails.
log=$(cd "$(dirname "$0")/.." && pwd)/build/setup.log
mkdir -p "${log%/*}"
: >"$log"

# Runs a step of the set-up with its output in the log: one line says what
# it does, and the log is shown when it fails.
step() {  # what it does, then the command
    echo "setup: $1 (log in build/setup.log) ..."
    shift
    if ! "$@" >>"$log" 2>&1; then
        cat "$log" >&2
        echo "setup: failed; the output above is in build/setup.log" >&2
        exit 1
    fi
}

# A 93-byte 32-bit x86 Linux program that only exits with status 7: whether
# it runs tells whether this kernel (or a registered emulator) runs 32-bit
# code, which 32-bit Wine needs.
runs_32bit_code() {
    local probe status=0
    probe=$(mktemp)
    printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\003\000\001\000\000\000\124\200\004\010\064\000\000\000\000\000\000\000\000\000\000\000\064\000\040\000\001\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010\140\000\000\000\140\000\000\000\005\000\000\000\000\020\000\000\270\001\000\000\000\273\007\000\000\000\315\200' >"$probe"
    chmod +x "$probe"
    "$probe" 2>/dev/null || status=$?
    rm -f "$probe"
    [ "$status" -eq 7 ]
}

binfmt=/proc/sys/fs/binfmt_misc
needs_emulator=no
if [ ! -e "$binfmt/qemu-i386" ] && ! runs_32bit_code; then
    needs_emulator=yes
    packages+=(qemu-user-static)
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
    changed+=("added the i386 package architecture")
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    step "reading the package lists" $sudo apt-get update -q
    # Wine's recommended packages (fonts, sound) are not needed.
    step "installing ${#missing[@]} packages: ${missing[*]}" \
        env DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
    changed+=("installed ${#missing[@]} packages")
fi

# This kernel runs no 32-bit code: Debian's user-mode emulator runs it
# instead. The F flag opens the emulator now, so the registration also holds
# inside chroots and for programs that Wine starts. It lasts until restart.
if [ "$needs_emulator" = yes ]; then
    if [ ! -e "$binfmt/register" ]; then
        $sudo mount -t binfmt_misc binfmt_misc "$binfmt"
        changed+=("mounted binfmt_misc")
    fi
    if [ ! -e "$binfmt/qemu-i386" ]; then
        magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
        mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
        echo ":qemu-i386:M::$magic:$mask:/usr/bin/qemu-i386-static:F" |
            $sudo tee "$binfmt/register" >/dev/null
        changed+=("registered 32-bit x86 programs to qemu-i386-static")
    fi
    runs_32bit_code || { echo "setup: 32-bit programs still do not run" >&2; exit 1; }
fi

if [ ${#changed[@]} -eq 0 ]; then
    echo "setup: nothing to change on this machine"
else
    summary=$(printf '%s; ' "${changed[@]}")
    echo "setup: ${summary%; }"
fi
