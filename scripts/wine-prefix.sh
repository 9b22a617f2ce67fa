# Functions for a throwaway Wine prefix whose only drives besides c: are two
# test drives mapped to temporary folders. Source this file, then call
# start_wine_prefix; stop_wine_prefix runs on exit.
#
# After start_wine_prefix:
#   WINE         the 64-bit loader
#   WINE_ROOT    the temporary folder that holds everything of this run
#   WINE_DRIVE   the host folder behind the test drive T:
#   WINE_DRIVE_U the host folder behind U:, a second, empty drive on which a
#                walk of a whole drive reaches nothing but what a test put there

# The 64-bit loader: WINE as the environment gives it (used as it is, even
# when it is missing), else Debian's, else wine64 as the PATH finds it.
if [ -z "${WINE:-}" ]; then
    WINE=/usr/lib/wine/wine64
    if [ ! -x "$WINE" ] && command -v wine64 >/dev/null; then
        WINE=$(command -v wine64)
    fi
fi

# wineserver keeps its socket folder in /tmp/wine-XXXXXX/server-DEV-INODE,
# named after the prefix folder's device and inode in hex, and leaves it
# behind. (TMPDIR would move it, but Wine 10 aborts at start when TMPDIR is
# set.) Other prefixes' folders are left alone.
remove_server_folder() {
    local id folder
    id=$(stat -c '%D %i' "$WINEPREFIX" 2>/dev/null) || return 0
    id=$(printf 'server-%x-%x' "0x${id% *}" "${id#* }")
    for folder in /tmp/wine-*/"$id"; do
        [ -d "$folder" ] || continue
        rm -rf "$folder"
        rmdir "${folder%/*}" 2>/dev/null || true  # others may still use it
    done
}

# Adds a command to what runs when the script exits, before what the
# caller has set there already (which is kept).
add_exit_command() {  # command
    local command=$1
    eval "set -- $(trap -p EXIT)"
    trap "$command${3:+; $3}" EXIT
}

stop_wine_prefix() {
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
        remove_server_folder
    fi
    if [ -n "${WINE_ROOT:-}" ]; then
        chmod -R u+w "$WINE_ROOT" 2>/dev/null || true  # a read-only disc folder
        rm -rf "$WINE_ROOT"
    fi
}

# Runs a Windows program in the prefix with no console streams attached, so
# that Wine's background services cannot hold a caller's pipes open.
run_detached() {
    "$WINE" "$@" </dev/null >/dev/null 2>&1
}

set_wine_environment() {
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    export LANG=C.UTF-8
    unset TMPDIR  # Wine 10 aborts at start when it is set
}

# Makes a new prefix in FOLDER/prefix, as wineboot leaves it, for
# start_wine_prefix to copy when KESTRIN_WINE_TEMPLATE names FOLDER: where
# Wine's 32-bit half runs under the emulator, wineboot takes minutes, a copy
# seconds. Run it in a subshell: it sets WINEPREFIX.
make_wine_template() {  # folder
    set_wine_environment
    # Wine makes the prefix's own folder, never the one above it.
    mkdir -p "$1"
    export WINEPREFIX=$1/prefix
    run_detached wineboot --init
    wineserver -w
    remove_server_folder
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wineboot made no prefix in $WINEPREFIX" >&2; return 1; }
}

# KESTRIN_WINE_ROOT_PARENT, when set, is the folder to make WINE_ROOT in
# (else /tmp): kestrin-disc try keeps the prefix, a gigabyte and more, in
# its work folder on disk rather than in its sandbox's /tmp, which is memory.
start_wine_prefix() {
    WINE_ROOT=$(mktemp -d "${KESTRIN_WINE_ROOT_PARENT:-/tmp}/kestrin-wine.XXXXXX")
    add_exit_command stop_wine_prefix
    export WINEPREFIX=$WINE_ROOT/prefix
    set_wine_environment
    WINE_DRIVE=$WINE_ROOT/drive
    WINE_DRIVE_U=$WINE_ROOT/drive-u
    mkdir -p "$WINE_DRIVE" "$WINE_DRIVE_U"

    if [ -n "${KESTRIN_WINE_TEMPLATE:-}" ] && [ -d "$KESTRIN_WINE_TEMPLATE/prefix" ]; then
        cp -a "$KESTRIN_WINE_TEMPLATE/prefix" "$WINEPREFIX"
    else
        run_detached wineboot --init
        wineserver -w
    fi

    # A new prefix maps z: to the host's root folder: nothing run here may
    # reach it. The test drives stand in its place.
    rm -f "$WINEPREFIX/dosdevices/z:"
    # Nor the host's home, which the user's Desktop, Documents and the like
    # link to: each becomes an empty folder of the prefix.
    find "$WINEPREFIX/drive_c/users" -type l -exec sh -c 'rm "$1" && mkdir "$1"' _ {} \;
    ln -s "$WINE_DRIVE" "$WINEPREFIX/dosdevices/t:"
    ln -s "$WINE_DRIVE_U" "$WINEPREFIX/dosdevices/u:"

    local reg="$WINE_ROOT/setup.reg"
    cat >"$reg" <<'REG'
REGEDIT4

; Windows can be made without a display.
[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Graphics"="null"

; A crash ends the program at once instead of waiting in a debugger.
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Auto"="1"
"Debugger"="C:\\no-debugger.exe"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

; Let ShellExecute start a registered http handler plainly, without DDE.
[-HKEY_CLASSES_ROOT\http\shell\open\ddeexec]
REG
    cp "$reg" "$WINEPREFIX/drive_c/setup.reg"
    run_detached regedit /S 'C:\setup.reg'

    # The graphics driver is read when the server starts; a persistent
    # server then saves about 3 s on every program start.
    restart_wine_server
}

# Starts the prefix's server afresh, to stay: settings read at its start
# (the graphics driver, the drives' types) then hold.
restart_wine_server() {
    wineserver -k
    wineserver -w
    wineserver -p
    run_detached cmd /c exit
}

# Maps FOLDER as drive D: of type cdrom, as a disc in a CD-ROM drive: its
# files should be read-only already. After start_wine_prefix.
map_cdrom_drive() {  # folder
    ln -s "$1" "$WINEPREFIX/dosdevices/d:"
    printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\n"d:"="cdrom"\n' \
        >"$WINEPREFIX/drive_c/cdrom.reg"
    run_detached regedit /S 'C:\cdrom.reg'
    # Drive types are read when the mount manager starts, with the server.
    restart_wine_server
}
