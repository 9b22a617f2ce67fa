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

imports_of() {
    "$objdump" -p "$1" | awk '
        /DLL Name:/ { dll = $3 }
        dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]+$/ { print dll "!" $3 }' | sort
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
exit $((failures > 0))
