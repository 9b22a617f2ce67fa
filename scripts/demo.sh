#!/usr/bin/env bash
# Sets up what is missing, builds the programs and runs Kestrin under Wine
# on the sample disc (samples/disc), one job after another, showing the test
# drive T: before and after each.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

scripts/setup.sh
scripts/build.sh programs
source scripts/wine-prefix.sh

echo "Setting up a Wine prefix with a test drive T: ..."
start_wine_prefix
mkdir -p "$WINE_DRIVE/bin"
cp build/x86_64/bin/*.exe build/x86_64/test-bin/test-recorder.exe "$WINE_DRIVE/bin/"
cp -r samples/disc "$WINE_DRIVE/DISC"

# Text files open with a stand-in viewer that writes down how the shell
# started it.
cat >"$WINEPREFIX/drive_c/demo.reg" <<'REG'
REGEDIT4

[HKEY_CLASSES_ROOT\.txt]
@="KestrinDemo.Text"

[HKEY_CLASSES_ROOT\KestrinDemo.Text\shell\open\command]
@="\"T:\\bin\\test-recorder.exe\" \"%1\""
REG
run_detached regedit /S 'C:\demo.reg'
export KESTRIN_RECORD='T:\opened.txt'

show_drive() {
    echo "  T: now holds:"
    (cd "$WINE_DRIVE" && find DISC ORVALON -type f 2>/dev/null || true) | sort |
        sed 's|/|\\|g; s|^|    T:\\|'
}

kestrin() {  # the command tail; Kestrin starts in T:\DISC
    echo
    echo "\$ Kestrin.exe $1        (started in T:\\DISC)"
    local code=0
    (cd "$WINE_DRIVE/DISC" && "$WINE" 'T:\bin\Kestrin.exe' "$1") || code=$?
    echo "  exit code: $code"
}

echo
echo "== The sample disc"
show_drive

echo
echo "== \"\$\" opens a document with the shell's default action"
kestrin '$README.TXT'
for _ in $(seq 100); do [ -f "$WINE_DRIVE/opened.txt" ] && break; sleep 0.1; done
if [ -f "$WINE_DRIVE/opened.txt" ]; then
    { read -r line; read -r folder; read -r show; } < <(tr -d '\r' <"$WINE_DRIVE/opened.txt")
    echo "  the viewer was started as: $line"
    echo "  in folder $folder, show command $show"
else
    echo "  the viewer was not started"
fi

echo
echo "== \"&\" installs the files that a copy list names"
echo "  INSTALL.LST:"
tr -d '\r' <"$WINE_DRIVE/DISC/INSTALL.LST" | sed 's/^/    /'
kestrin '&INSTALL.LST'
show_drive

echo
echo "== Any other tail appends \"L\" to every .htm file below the folder it names"
kestrin 'T:\ORVALON\SITE'
show_drive
echo
echo "Done. (The Wine prefix and the test drive are removed on exit.)"
