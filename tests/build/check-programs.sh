#!/usr/bin/env bash
# Checks the built program files themselves, in both architectures: what
# they import, how they are marked, and that a second build from the same
# sources is byte-identical. Prints one "ok - ..." or "not ok - ..." line per
# check; exits non-zero when any check failed.
#
#   tests/build/check-programs.sh   (after scripts/build.sh)
set -uo pipefail
cd "$(dirname "$0")/../.."

failures=0
check() {  # description, then a command that succeeds when the check holds
    local what=$1
    shift
    if "$@"; then
        echo "ok - $what"
    else
        echo "not ok - $what"
        failures=$((failures + 1))
    fi
}

# Every function each program imports, as DLL!name: nothing more may creep in.
expected_imports() {
    case $1 in
    Kestrin.exe) printf 'KERNEL32.dll!%s\n' CloseHandle CopyFileA CreateDirectoryA \
        CreateFileA DeleteFileA ExitProcess FindClose FindFirstFileA FindNextFileA \
        GetCommandLineA GetCurrentDirectoryA GetModuleHandleA MoveFileA ReadFile \
        SetCurrentDirectoryA
        echo SHELL32.dll!ShellExecuteA ;;
    # The launchers bind ShellExecuteA at run time: no SHELL32 import.
    Tandel.exe | Home.exe)
        printf 'GDI32.dll!%s\n' CreateSolidBrush GetDeviceCaps
        printf 'KERNEL32.dll!%s\n' ExitProcess GetModuleFileNameW GetModuleHandleW \
            GetProcAddress LoadLibraryA SetCurrentDirectoryW WideCharToMultiByte
        printf 'USER32.dll!%s\n' BeginPaint CreateWindowExW DefWindowProcW DrawIcon \
            EndPaint GetDC Get"$window_long" LoadIconW MessageBoxW RegisterClassW \
            ReleaseDC Set"$window_long" ;;
    esac
}

# An import line is a TAB, the entry's address, then columns that differ
# between binutils versions (Debian 12: a TAB and the hint; Debian 13:
# blanks, the ordinal, <none> when imported by name, and the hint), the
# name last.
imports_of() {
    "$objdump" -p "$1" | awk '
        /DLL Name:/ { dll = $3; next }
        /^$/ { dll = "" }
        dll != "" && /^\t[0-9a-f]+[ \t]/ { print dll "!" $NF }' | sort
}

header_field() {  # program, field name: the value objdump prints for it
    "$objdump" -p "$1" | awk -v f="$2" '$1 == f { print $2; exit }'
}

has_dll_characteristics() {  # program, bits that must all be set
    local value=$((16#$(header_field "$1" DllCharacteristics)))
    [ $((value & $2)) -eq $(($2)) ]
}

has_no_directory() {  # program, directory name as objdump prints it
    "$objdump" -p "$1" | grep -E "^Entry [0-9a-f] 0+ 0+ $2" >/dev/null
}

same_as_second_build() {  # arch, program
    local again
    again=$(mktemp -d)
    cmake -S . -B "$again" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-$1.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF >/dev/null &&
        ninja --quiet -C "$again" "${2%.exe}" &&
        cmp "build/$1/bin/$2" "$again/bin/$2"
    local result=$?
    rm -rf "$again"
    return $result
}

company=$(sed -n 's/^LAUNCHER_COMPANY_NAME:STRING=//p' build/i686/CMakeCache.txt)

for arch in i686 x86_64; do
    objdump=$arch-w64-mingw32-objdump
    # GetWindowLongPtrW is a macro for GetWindowLongW on 32-bit Windows.
    window_long=WindowLongW
    [ "$arch" = x86_64 ] && window_long=WindowLongPtrW
    for program in Kestrin.exe Tandel.exe Home.exe; do
        file=build/$arch/bin/$program
        name="$arch $program"
        if [ ! -f "$file" ]; then
            check "$name is built" false
            continue
        fi
        check "$name imports only what it calls on purpose" \
            diff -u <(expected_imports "$program") <(imports_of "$file")
        check "$name is a GUI-subsystem program" \
            test "$(header_field "$file" Subsystem)" = 00000002
        check "$name keeps ASLR and DEP marks" has_dll_characteristics "$file" 0x140
        if [ "$program" = Kestrin.exe ]; then
            check "$name carries no resources (no icon, no version block)" \
                has_no_directory "$file" 'Resource Directory'
        else
            check "$name carries its icon and version block" \
                python3 tests/build/check_resources.py "$file" "${program%.exe}" "$company"
        fi
        check "$name has no thread-local storage" has_no_directory "$file" 'Thread Storage'
        check "$name builds byte-identically twice" same_as_second_build "$arch" "$program"
        if [ "$arch" = i686 ]; then
            check "$name is marked for subsystem version 4.0" test \
                "$(header_field "$file" MajorSubsystemVersion).$(header_field "$file" MinorSubsystemVersion)" = 4.0
        fi
    done
done
# The publisher's own icon: a picture named by LAUNCHER_ICON, converted with
# Pillow, is what the 32-bit launchers carry as group 1 / image 30001.
python_with_pillow() {
    local python
    for python in python3 /usr/bin/python3; do
        "$python" -c 'import PIL' 2>/dev/null && { echo "$python"; return; }
    done
    echo python3
}
pillow=$(python_with_pillow)
icon_build=$(mktemp -d)
configure_with_icon() {  # picture, build folder
    cmake -S . -B "$2" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF -DLAUNCHER_ICON="$1"
}
# Transparent in the corners (mask bit set, black below it), opaque in the
# centre, as the picture is.
icon_follows_alpha() {
    "$pillow" - "$1" <<'PY'
import sys
image = open(sys.argv[1], "rb").read()
pixels, mask = image[40 + 64:40 + 64 + 512], image[40 + 64 + 512:]
def masked(x, y): return mask[y * 4 + x // 8] >> (7 - x % 8) & 1
def index(x, y): return pixels[y * 16 + x // 2] >> (4 * (1 - x % 2)) & 15
corners = [(0, 0), (31, 0), (0, 31), (31, 31)]
sys.exit(not (all(masked(x, y) and index(x, y) == 0 for x, y in corners)
              and not masked(16, 16) and index(16, 16) != 0))
PY
}
unreadable_icon_refused() {
    echo "not a picture" >"$icon_build/broken.png"
    local output
    if output=$(configure_with_icon "$icon_build/broken.png" "$icon_build/broken" 2>&1); then
        return 1
    fi
    # CMake wraps its message: lines joined again before the search.
    tr -s '\n ' '  ' <<<"$output" |
        grep -q "LAUNCHER_ICON: $icon_build/broken.png: cannot be read as a picture"
}
"$pillow" tests/build/make_test_icon.py "$icon_build/publisher.png" &&
    "$pillow" launcher/icon/make_icon.py "$icon_build/publisher.png" \
        "$icon_build/expected.bin" "$icon_build/group.bin"
if configure_with_icon "$icon_build/publisher.png" "$icon_build/i686" >/dev/null &&
    ninja --quiet -C "$icon_build/i686" Tandel Home; then
    check "LAUNCHER_ICON: the converted picture keeps its transparency" \
        icon_follows_alpha "$icon_build/expected.bin"
    for program in Tandel Home; do
        check "LAUNCHER_ICON: i686 $program.exe carries the picture as group 1 / image 30001" \
            python3 tests/build/check_resources.py "$icon_build/i686/bin/$program.exe" "$program" \
            "$company" "$icon_build/expected.bin"
    done
else
    check "LAUNCHER_ICON: an i686 build with a picture configures and builds" false
fi
check "LAUNCHER_ICON: a file that is no picture is a configure error naming it" unreadable_icon_refused
rm -rf "$icon_build"

exit $((failures > 0))
