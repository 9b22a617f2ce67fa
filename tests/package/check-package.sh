#!/usr/bin/env bash
# Checks the Debian package that `scripts/build.sh package` wrote to
# build/packages/: its files, its dependencies, lintian, and a disc made
# with the tools unpacked from it into a temporary folder, with nothing
# taken from the build tree. One line per check, "ok - ..." or
# "not ok - ..."; exits non-zero when any check failed.
#
#   tests/package/check-package.sh [PACKAGE.deb]
set -uo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
failed=0
check() {  # description, then the command that must succeed
    local description=$1
    shift
    if "$@"; then
        echo "ok - package: $description"
    else
        echo "not ok - package: $description"
        failed=1
    fi
}

debs=(build/packages/*.deb)
if [ $# -gt 0 ]; then
    debs=("$1")
fi
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "not ok - package: exactly one package in build/packages (found: ${debs[*]})"
    exit 1
fi
deb=$(realpath "${debs[0]}")
work=$(mktemp -d /tmp/kestrin-package-test.XXXXXX)
trap 'rm -rf "$work"' EXIT

holds_its_files() {
    local listing
    listing=$(dpkg-deb -c "$deb" | awk '{ print $1 " " $NF }') || return 1
    for file in usr/bin/kestrin-preview usr/bin/kestrin-disc usr/share/man/man1/kestrin-preview.1.gz \
        usr/share/man/man1/kestrin-disc.1.gz usr/share/kestrin/programs/Kestrin.exe \
        usr/share/kestrin/programs/Tandel.exe usr/share/kestrin/programs/Home.exe \
        usr/share/doc/kestrin/copyright usr/share/kestrin/try-disc.sh usr/share/kestrin/wine-prefix.sh \
        usr/share/kestrin/recorder.exe usr/share/kestrin/starter.exe; do
        grep -q "^-[-rwx]* \./$file\$" <<<"$listing" || { echo "  missing: $file"; return 1; }
    done
    # The tools can be run by everyone, and nothing else is a program.
    [ "$(grep -c '^-rwxr-xr-x' <<<"$listing")" -eq 2 ] || { echo "  modes:"; echo "$listing"; return 1; }
}
check "holds both tools, the three shipping programs and the manual pages" holds_its_files

# dpkg-shlibdeps found what the tools link to (libisofs6t64 on Debian 13).
depends=$(dpkg-deb -f "$deb" Depends)
check "depends on what the tools link to: $depends" \
    grep -q 'libisofs6\(t64\)\? (>= [0-9.]*).*libstdc++6\|libstdc++6.*libisofs6\(t64\)\? (>= [0-9.]*)' <<<"$depends"
check "its dependencies can be installed here (apt-get --simulate)" \
    sh -c "apt-get install --simulate '$deb' >'$work/apt.log' 2>&1 || { cat '$work/apt.log'; exit 1; }"

lintian_errors() {
    lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1
    local status=$?
    grep '^E:' "$work/lintian.log"
    return $status
}
check "lintian finds no errors" lintian_errors

# Debian's hardening flags reach the tools: lintian's informational tags
# name any that is missing (hardening-no-fortify-functions, -no-bindnow, ...).
no_hardening_tags() {
    lintian --display-info "$deb" >"$work/lintian-info.log" 2>&1
    ! grep -E '^[EWIPX]: [^ ]+: hardening-' "$work/lintian-info.log"
}
check "lintian shows no hardening tag" no_hardening_tags

# A second build of the same commit, in another build folder, gives the
# same package to the byte. The Windows programs are taken from this build
# (tests/build checks that they build alike twice).
same_package_again() {
    local again=$work/another-build
    (
        source scripts/source-date-epoch.sh
        CC=gcc CXX=g++ cmake -S . -B "$again" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
            -DKESTRIN_SHIPPING_PROGRAMS="$repo/build/i686/bin" \
            -DKESTRIN_TRY_WINDOWS_PROGRAMS="$repo/build/x86_64/test-bin" >/dev/null &&
            ninja --quiet -C "$again" &&
            (cd "$again" && cpack -G DEB -B cpack >cpack.log 2>&1)
    ) || return 1
    cmp "$deb" "$again"/cpack/*.deb || { diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$again"/cpack/*.deb); return 1; }
}
check "builds to the same bytes a second time, in another folder" same_package_again

dpkg-deb -x "$deb" "$work/root"
root=$work/root

no_build_path() {
    local files=("$root/usr/bin/kestrin-disc" "$root/usr/bin/kestrin-preview"
        "$root/usr/share/man/man1/kestrin-disc.1.gz" "$root/usr/share/man/man1/kestrin-preview.1.gz")
    ls "${files[@]}" >/dev/null || return 1  # a missing file would hide nothing
    local pages
    pages=$(zcat "${files[@]:2}") || return 1  # whole: see page_agrees
    ! grep -q -F "$repo" "${files[@]:0:2}" && ! grep -q -F "$repo" <<<"$pages"
}
check "no build folder named in the tools or their pages" no_build_path

check "kestrin-disc --version" sh -c "'$root/usr/bin/kestrin-disc' --version | grep -qx 'kestrin-disc [0-9.]*'"

# Each option that --help lists is on the manual page: the page is made from it.
page_agrees() {
    local tool=$1 option options page
    options=$("$root/usr/bin/$tool" --help | grep -o -- '--[a-z-]*' | sort -u)
    # --help lists at least --help itself: none means the tool did not run.
    [ -n "$options" ] || { echo "  $tool --help lists no option"; return 1; }
    # Read whole first: "grep -q" in a pipe ends it early, and under
    # pipefail the writer's SIGPIPE would read as a missing option.
    page=$(zcat "$root/usr/share/man/man1/$tool.1.gz" | sed 's/\\-/-/g; s/\\f[BIR,\/]//g') || return 1
    for option in $options; do
        grep -q -- "$option" <<<"$page" || { echo "  $tool.1 lacks $option"; return 1; }
    done
}
check "kestrin-disc's manual page names every option of its --help" page_agrees kestrin-disc
check "kestrin-preview's manual page names every option of its --help" page_agrees kestrin-preview

# A disc from the unpacked tools alone, run from an unrelated folder: the
# programs come from the package's share/kestrin/programs.
make_disc() {
    mkdir -p "$work/site/pages" "$work/out"
    printf 'welcome\r\n' >"$work/site/index.htm"
    printf 'a page\r\n' >"$work/site/pages/first page.htm"
    (cd "$work" && "$root/usr/bin/kestrin-disc" site out/disc.iso --install-to 'C:\ORVALON' --quiet) &&
        xorriso -osirrox on -indev "$work/out/disc.iso" -extract / "$work/disc" >/dev/null 2>&1 &&
        cmp -s "$work/disc/KESTRIN.EXE" "$root/usr/share/kestrin/programs/Kestrin.exe" &&
        cmp -s "$work/disc/TANDEL.EXE" "$root/usr/share/kestrin/programs/Tandel.exe" &&
        cmp -s "$work/disc/HOME.EXE" "$root/usr/share/kestrin/programs/Home.exe" &&
        grep -q 'PAGES\\FIRST_PA.HTM C:\\ORVALON\\pages\\first page.htm' "$work/disc/INSTALL.LST"
}
check "the unpacked kestrin-disc makes a disc with the packaged programs" make_disc

# try finds its Wine half beside itself (else it stops before Wine): with
# no Wine to run it stops there.
try_finds_its_kit() {
    local status=0 tool
    mkdir -p "$work/no-wine"  # a PATH with the tools try needs before Wine, and no Wine
    for tool in bash sh bwrap dirname readlink; do ln -sf "$(command -v $tool)" "$work/no-wine/"; done
    PATH=$work/no-wine WINE=/nonexistent/wine64 "$root/usr/bin/kestrin-disc" try "$work/out/disc.iso" \
        2>"$work/try.log" || status=$?
    [ $status -eq 2 ] && grep -q 'Wine cannot run here' "$work/try.log" &&
        grep -q 'install it as root: apt-get install wine wine64' "$work/try.log" || { cat "$work/try.log"; return 1; }
}
check "the unpacked kestrin-disc try finds its Wine half, recorder and starter" try_finds_its_kit
check "depends on bubblewrap, which try runs the disc's programs in" grep -q 'bubblewrap' <<<"$depends"

# Its report shows the list's entry for the page with a blank in its name.
reads_the_list() {
    "$root/usr/bin/kestrin-preview" list "$work/disc/INSTALL.LST" >"$work/preview.txt" &&
        grep -q -F '[PAGES\FIRST_PA.HTM] -> [C:\ORVALON\pages\first page.htm]' "$work/preview.txt" ||
        { cat "$work/preview.txt"; return 1; }
}
check "the unpacked kestrin-preview reads the disc's list" reads_the_list

exit $failed
