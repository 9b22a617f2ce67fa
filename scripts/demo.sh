#!/usr/bin/env bash
# Sets up what is missing, builds the programs and runs them under Wine:
# Kestrin on the sample disc (samples/disc), one job after another, showing
# the test drive T: before and after each; then the two launchers, showing
# the address each asks the browser to open.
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
show_opened viewer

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
echo "== Tandel and Home open the publisher's pages in the browser"
for launcher in Tandel Home; do
    echo
    echo "\$ $launcher.exe        (started in T:\DISC)"
    code=0
    (cd "$WINE_DRIVE/DISC" && "$WINE" "T:\\bin\\$launcher.exe") || code=$?
    echo "  exit code: $code"
    show_opened browser
done
echo
echo "Done. (The Wine prefix and the test drive are removed on exit.)"
