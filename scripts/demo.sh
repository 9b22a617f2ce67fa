#!/usr/bin/env bash
# Sets up what is missing, builds the programs and runs them under Wine:
# kestrin-disc makes the sample disc from its staging folder
# (samples/staging), which Wine shows as the CD-ROM drive D:; then Kestrin's
# jobs run from D:\ one after another, as the disc's menu starts them,
# showing the test drive T: after each; then the two launchers, showing the
# address each asks the browser to open; last, kestrin-disc check and try
# on the same disc image.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

scripts/setup.sh
scripts/build.sh programs
source scripts/wine-prefix.sh

# kestrin-disc try makes a prefix of its own at the end: both copy one
# prefix made here, since wineboot takes minutes where Wine's 32-bit half
# runs under the emulator.
template=""
if [ -z "${KESTRIN_WINE_TEMPLATE:-}" ]; then
    echo "Making a Wine prefix to copy (a few minutes) ..."
    template=$(mktemp -d /tmp/kestrin-demo-template.XXXXXX)
    add_exit_command 'rm -rf "$template"'
    (make_wine_template "$template")
    export KESTRIN_WINE_TEMPLATE=$template
fi
echo "Setting up a Wine prefix with a test drive T: ..."
start_wine_prefix
mkdir -p "$WINE_DRIVE/bin"
cp build/x86_64/test-bin/test-recorder.exe "$WINE_DRIVE/bin/"

echo
echo "== kestrin-disc makes the sample disc from its staging folder"
echo "\$ kestrin-disc samples/staging sample.iso --install-to 'T:\ORVALON' --programs build/x86_64/bin"
# The 64-bit programs go on this disc: Wine here runs those (a shipping disc
# takes the default, build/i686/bin).
build/native/bin/kestrin-disc samples/staging "$WINE_ROOT/sample.iso" --install-to 'T:\ORVALON' \
    --label 'Orvalon sample' --programs build/x86_64/bin | sed 's/^/  /'
echo "  The image holds:"
xorriso -indev "$WINE_ROOT/sample.iso" -find / -type f 2>/dev/null | tr -d "'" | sort | sed 's/^/    /'
echo "  INSTALL.LST:"
xorriso -osirrox on -indev "$WINE_ROOT/sample.iso" -extract / "$WINE_ROOT/disc" 2>/dev/null
tr -d '\r' <"$WINE_ROOT/disc/INSTALL.LST" | sed 's/^/    /'

# The disc as a CD-ROM shows it: read-only, drive D: of type cdrom.
chmod -R a-w "$WINE_ROOT/disc"
map_cdrom_drive "$WINE_ROOT/disc"

# Text files and web addresses open with a stand-in viewer and browser that
# write down how the shell started them.
cat >"$WINEPREFIX/drive_c/demo.reg" <<'REG'
REGEDIT4

[HKEY_CLASSES_ROOT\.txt]
@="KestrinDemo.Text"

[HKEY_CLASSES_ROOT\KestrinDemo.Text\shell\open\command]
@="\"T:\\bin\\test-recorder.exe\" \"%1\""

[HKEY_CLASSES_ROOT\http\shell\open\command]
@="\"T:\\bin\\test-recorder.exe\" \"%1\""
REG
run_detached regedit /S 'C:\demo.reg'
mkdir -p "$WINE_DRIVE/opened"
export KESTRIN_RECORD='T:\opened'

# Waits for the stand-in to be started, and shows how it was started.
show_opened() {  # what the stand-in is
    local record=""
    for _ in $(seq 100); do
        record=$(find "$WINE_DRIVE/opened" -name '*.txt' | head -1)
        [ -n "$record" ] && break
        sleep 0.1
    done
    if [ -z "$record" ]; then
        echo "  the $1 was not started"
        return
    fi
    { read -r line; read -r folder; read -r show; } < <(tr -d '\r' <"$record")
    echo "  the $1 was started as: $line"
    echo "  in folder $folder, show command $show"
    rm -f "$WINE_DRIVE"/opened/*
}

show_drive() {
    echo "  T: now holds:"
    (cd "$WINE_DRIVE" && find ORVALON -type f 2>/dev/null || true) | sort |
        sed 's|/|\\|g; s|^|    T:\\|'
}

kestrin() {  # the command tail; Kestrin starts in D:\, the disc's root
    echo
    echo "\$ Kestrin.exe $1        (started in D:\\)"
    local code=0
    (cd "$WINE_ROOT/disc" && "$WINE" 'D:\KESTRIN.EXE' "$1") || code=$?
    echo "  exit code: $code"
}

echo
echo "== \"\$\" opens a document with the shell's default action"
kestrin '$READ_ME.TXT'
show_opened viewer

echo
echo "== \"&\" installs the files that a copy list names, as the disc's menu starts it"
kestrin '&INSTALL.LST'
show_drive
echo "  (INSTALL.LST stays on the read-only disc)"

echo
echo "== Any other tail appends \"L\" to every .htm file below the folder it names"
kestrin 'T:\ORVALON\SITE'
show_drive

echo
echo "== Tandel and Home open the publisher's pages in the browser"
for launcher in Tandel Home; do
    echo
    echo "\$ $launcher.exe        (started in D:\\)"
    code=0
    (cd "$WINE_ROOT/disc" && "$WINE" "D:\\${launcher^^}.EXE") || code=$?
    echo "  exit code: $code"
    show_opened browser
done
echo
echo "== kestrin-disc check reads the finished image and simulates its install"
echo "\$ kestrin-disc check sample.iso"
code=0
build/native/bin/kestrin-disc check "$WINE_ROOT/sample.iso" | sed 's/^/  /' || code=$?
echo "  exit code: $code"

echo
echo "== kestrin-disc try runs the disc's menu under Wine and compares the install with check's"
echo "\$ kestrin-disc try sample.iso"
code=0
build/native/bin/kestrin-disc try "$WINE_ROOT/sample.iso" 2>&1 | sed 's/^/  /' || code=$?
echo "  exit code: $code"
echo
echo "Done. (The Wine prefixes and the test drive are removed on exit.)"
