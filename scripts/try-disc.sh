# The Wine half of `kestrin-disc try`: runs a disc's programs in a throwaway
# prefix and writes down what they did. kestrin-disc runs it with bash; the
# prefix recipe is wine-prefix.sh beside this file, the one the tests use.
#
#   try-disc.sh DISC OUT RECORDER STARTER DRIVES -- KIND BITS PROGRAM LINE [...]
#
# DISC is the disc's files, extracted; they become the read-only CD-ROM
# drive D:. DRIVES names the drive letters to watch besides C: ("T U").
# RECORDER is the stand-in handler for web addresses and documents. Each
# KIND BITS PROGRAM LINE runs PROGRAM (a path from the disc's root, a 32-
# or 64-bit program) with the exact command line LINE, started in D:\ by
# STARTER, as the shell starts a menu command: first every "install", then
# every "open".
#
# Writes into OUT: landed/LETTER/... each file the installs made or
# changed; runs.txt a line "KIND<TAB>PROGRAM<TAB>exit code" for each run;
# opened/*.txt what the shell asked the recorder to open. Exits 2 when
# Wine cannot run at all.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
disc=$1 out=$2 recorder=$3 starter=$4 drives=$5
shift 6
source "$here/wine-prefix.sh"

say() { echo "kestrin-disc: $*" >&2; }

loader() {  # bits
    if [ "$1" = 32 ]; then echo /usr/lib/wine/wine; else echo "$WINE"; fi
}
# What to install, in Debian's words, for each loader.
install_hint() {  # bits
    if [ "$1" = 32 ]; then
        echo "as root: dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386" \
            "(and qemu-user-static where the kernel runs no 32-bit code)"
    else
        echo "as root: apt-get install wine wine64"
    fi
}
# The prefix is made with the 64-bit loader whatever the disc's programs are.
for bits in 32 64; do
    if { [ "$bits" = 64 ] || [[ " $* " == *" $bits "* ]]; } && [ ! -x "$(loader $bits)" ]; then
        say "no $bits-bit Wine: $(loader $bits) is missing; install it $(install_hint $bits)"
        exit 2
    fi
done
command -v wineserver >/dev/null || { say "no wineserver: install it $(install_hint 64)"; exit 2; }

# An interrupted run still ends through stop_wine_prefix (the EXIT trap).
trap 'exit 130' INT TERM
say "setting up a throwaway Wine prefix${KESTRIN_WINE_TEMPLATE:+ (a copy of $KESTRIN_WINE_TEMPLATE)}"
start_wine_prefix

# Each watched drive is a fresh folder; C: is the prefix's own.
declare -A folder=([C]="$WINEPREFIX/drive_c")
for letter in $drives; do
    lower=${letter,,}
    folder[$letter]=$WINE_ROOT/drive-$lower
    mkdir -p "${folder[$letter]}"
    ln -sfn "${folder[$letter]}" "$WINEPREFIX/dosdevices/$lower:"
done
# Read-only, as a CD-ROM is; the caller's folder, which it removes itself.
chmod -R a-w "$disc" 2>/dev/null || true  # already read-only in the sandbox
map_cdrom_drive "$disc"

snapshot() {  # the files of every watched drive, with size and time
    local letter
    for letter in "${!folder[@]}"; do
        (cd "${folder[$letter]}" && find . -path ./kestrin-try -prune -o -type f -printf "$letter/%P\t%s\t%T@\n")
    done | sort
}

mkdir -p "$out/landed" "$out/opened"
: >"$out/runs.txt"
run() {  # kind bits program line
    local code=0 await=""
    if [ "$2" = 32 ]; then
        say "running the disc's 32-bit $3 under Wine; where this kernel runs no 32-bit code each start takes a minute or more"
    else
        say "running the disc's 64-bit $3 under Wine"
    fi
    # In the background, so that a signal is handled at once. A program
    # that waits for ever (a message box no one sees) is ended with the
    # server, after far longer than a start takes.
    # An open= program's run ends once the handlers it asked the shell for
    # have ended too: then every page it opened is recorded, twice if twice.
    [ "$1" = open ] && await=recorder.exe
    (cd "$disc" && KESTRIN_PROGRAM="D:\\$3" KESTRIN_COMMAND_LINE=$4 KESTRIN_AWAIT=$await \
        KESTRIN_AWAIT_MS=$((60000 * ${KESTRIN_TIME_SCALE:-1})) \
        exec "$WINE" 'C:\kestrin-try\starter.exe' </dev/null >/dev/null 2>&1) &
    local program=$!
    (trap 'kill $nap' TERM; sleep $(($2 == 32 ? 1200 : 120)) & nap=$!; wait $nap && wineserver -k) &
    local watchdog=$!
    wait $program || code=$?
    if kill $watchdog 2>/dev/null; then
        wait $watchdog 2>/dev/null || true
    else
        say "$3 did not end in time: stopped"
    fi
    printf '%s\t%s\t%s\n' "$1" "$3" "$code" >>"$out/runs.txt"
}

# A recorder is the handler of web addresses and documents (.txt, .htm,
# .html), whichever program asks the shell; nothing reaches the host's
# browser. Its folder on C: is left out of what the installs made.
mkdir -p "$WINEPREFIX/drive_c/kestrin-try/opened"
cp "$recorder" "$WINEPREFIX/drive_c/kestrin-try/recorder.exe"
cp "$starter" "$WINEPREFIX/drive_c/kestrin-try/starter.exe"
handler='@="\"C:\\kestrin-try\\recorder.exe\" \"%1\""'
{
    printf 'REGEDIT4\n\n'
    for type in .txt .htm .html; do
        printf '[HKEY_CLASSES_ROOT\\%s]\n@="KestrinTry.Document"\n\n' "$type"
    done
    printf '[HKEY_CLASSES_ROOT\\KestrinTry.Document\\shell\\open\\command]\n%s\n\n' "$handler"
    printf '[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n%s\n\n' "$handler"
    printf '[HKEY_CLASSES_ROOT\\https\\shell\\open\\command]\n%s\n\n' "$handler"
    printf '[-HKEY_CLASSES_ROOT\\https\\shell\\open\\ddeexec]\n'
} >"$WINEPREFIX/drive_c/kestrin-try/handlers.reg"
run_detached regedit /S 'C:\kestrin-try\handlers.reg'
export KESTRIN_RECORD='C:\kestrin-try\opened'

before=$(snapshot)
runs=("$@")
for ((i = 0; i < ${#runs[@]}; i += 4)); do
    [ "${runs[i]}" = install ] && run "${runs[@]:i:4}"
done
# What the installs made or changed: a line of the later snapshot that the
# earlier one lacks.
comm -13 <(echo "$before") <(snapshot) | cut -f1 | while IFS= read -r path; do
    letter=${path%%/*}
    mkdir -p "$out/landed/$(dirname "$path")"
    cp "${folder[$letter]}/${path#*/}" "$out/landed/$path"
done

for ((i = 0; i < ${#runs[@]}; i += 4)); do
    [ "${runs[i]}" = open ] && run "${runs[@]:i:4}"
done
cp "$WINEPREFIX"/drive_c/kestrin-try/opened/*.txt "$out/opened/" 2>/dev/null || true
