#!/usr/bin/env bash
# Runs a command of the README on a freshly made minimal Debian machine, as
# a newcomer would: a root made by debootstrap --variant=minbase, given only
# git, sudo and ca-certificates, with this repository's committed tree (HEAD)
# cloned into it. The command runs there as root, from the clone.
#
#   scripts/fresh-machine.sh [--release 13|12] COMMAND
#   scripts/fresh-machine.sh scripts/test.sh              # Debian 13 (trixie)
#   scripts/fresh-machine.sh --release 12 scripts/demo.sh # Debian 12 (bookworm)
#
# --release takes 13 or trixie (the default), 12 or bookworm. Exits with the
# command's status. The run's build/test-results, if any, are copied to
# build/fresh-machine/CODENAME/. The root is removed afterwards; with
# KEEP_ROOT=1 it is kept (and its mounts undone) for a look inside.
# Needs root or sudo, and the Debian mirror of this machine's apt sources.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/fresh-machine.sh [--release 13|12] COMMAND"

release=trixie
if [ "${1:-}" = --release ]; then
    case ${2:-} in
    13 | trixie) release=trixie ;;
    12 | bookworm) release=bookworm ;;
    *) echo "fresh-machine: --release takes 13 (trixie) or 12 (bookworm)" >&2; exit 2 ;;
    esac
    shift 2
fi
command=${1:?$usage}
case $release in
trixie) release_name="Debian 13 (trixie)" ;;
bookworm) release_name="Debian 12 (bookworm)" ;;
esac

source "$repo/scripts/lib.sh"

# The mirror that this machine itself installs its own release from, in
# either form of apt source: the same mirror serves every release.
find_mirror() {
    local found own
    own=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$own" ] || return 0
    found=$(awk -v own="$own" 'BEGIN { RS = "" }
        /(^|\n)Types:[^\n]*[ \t]deb([ \t]|\n|$)/ &&
        $0 ~ ("(^|\n)Suites:[^\n]*[ \t]" own "([ \t]|\n|$)") &&
        match($0, /(^|\n)URIs:[ \t]*[^ \t\n]+/) {
            uri = substr($0, RSTART, RLENGTH); sub(/.*URIs:[ \t]*/, "", uri); print uri; exit
        }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
    [ -n "$found" ] || found=$(awk -v own="$own" '$1 == "deb" {
            i = 2
            if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
            if ($(i + 1) == own) { print $i; exit }
        }' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true)
    echo "$found"
}

mirror=$(find_mirror)
if [ -z "$mirror" ]; then
    echo "fresh-machine: no source for this machine's own release in /etc/apt/sources.list*" >&2
    exit 2
fi
if ! command -v debootstrap >/dev/null; then
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends debootstrap
fi

root=""
mounts=(proc sys dev dev/pts)
child=""
# Until they are looked at below, the emulator and binfmt_misc are left as
# they are, whatever ends the run.
binfmt=/proc/sys/fs/binfmt_misc
binfmt_mounted_here=no
qemu_registered_before=yes
# Each run marks itself here while it lasts, so that the last one to end
# undoes the emulator's registration and the others leave it alone.
runs=/run/kestrin-fresh-machine

# The runs of this script that are still going, but this one.
other_runs() {
    local mark
    for mark in "$runs"/[0-9]*; do
        [ -e "$mark" ] && [ "${mark##*/}" != $$ ] && [ -d "/proc/${mark##*/}" ] && echo "${mark##*/}"
    done
    return 0
}

# Undoes the mounts, deepest first, and removes the root, never through a
# mount: a mount that will not go leaves the root in place.
clean_up() {
    local status=$?
    trap - EXIT INT TERM
    [ -z "$child" ] || $sudo kill -9 "$child" 2>/dev/null || true
    # Programs the command left running (a Wine server, say) hold mounts.
    for pid_root in /proc/[0-9]*/root; do
        [ "$($sudo readlink "$pid_root" 2>/dev/null)" = "$root" ] || continue
        pid=${pid_root#/proc/}
        $sudo kill -9 "${pid%/root}" 2>/dev/null || true
    done
    $sudo rm -f "$runs/$$"
    if [ -z "$(other_runs)" ]; then
        if [ "$qemu_registered_before" = no ] && [ -e "$binfmt/qemu-i386" ]; then
            echo -1 | $sudo tee "$binfmt/qemu-i386" >/dev/null || true
        fi
        [ "$binfmt_mounted_here" = no ] || $sudo umount "$binfmt" || true
        $sudo rm -f "$runs/qemu-registered-before"
    fi
    [ -n "$root" ] || exit "$status"
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        if mountpoint -q "$root/${mounts[i]}"; then
            $sudo umount --recursive "$root/${mounts[i]}" 2>/dev/null ||
                $sudo umount --recursive --lazy "$root/${mounts[i]}" || true
        fi
    done
    if mountpoint -q "$root"; then
        $sudo umount "$root" 2>/dev/null || $sudo umount --lazy "$root" || true
    fi
    rm -f "$root.debootstrap.log"
    if grep -q " $root[/ ]" /proc/mounts; then
        echo "fresh-machine: mounts remain below $root; it is left in place" >&2
    elif [ "${KEEP_ROOT:-0}" = 1 ]; then
        echo "fresh-machine: the root is kept in $root"
    else
        $sudo rm -rf --one-file-system "$root"
    fi
    exit "$status"
}
trap clean_up EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The set-up inside may register the emulator for 32-bit programs, which
# binfmt_misc keeps for the whole machine: such a registration is undone
# afterwards, one that was there before is kept.
if [ ! -e "$binfmt/register" ] && $sudo mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null; then
    binfmt_mounted_here=yes
fi
qemu_registered_before=no
[ -e "$binfmt/qemu-i386" ] && qemu_registered_before=yes
$sudo mkdir -p "$runs"
# A run that was registered before, or began under another that was, keeps
# the registration as it found it.
if [ -n "$(other_runs)" ] && [ -e "$runs/qemu-registered-before" ]; then
    qemu_registered_before=yes
fi
[ "$qemu_registered_before" = no ] || $sudo touch "$runs/qemu-registered-before"
$sudo touch "$runs/$$"

# The root, made after the trap is set; the real path: the checks below
# compare it with what /proc shows.
root=$(realpath "$(mktemp -d "${FRESH_MACHINE_DIR:-/var/tmp}/kestrin-fresh.XXXXXX")")


# Runs a step in the background and waits for it, so that a signal reaches
# the traps at once rather than when the step ends.
interruptible() {
    "$@" &
    child=$!
    local status=0
    wait "$child" || status=$?
    child=""
    return $status
}

echo "fresh-machine: making a minimal $release_name root in $root from $mirror"
interruptible $sudo debootstrap --variant=minbase "$release" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
    tail -n 20 "$root.debootstrap.log" >&2
    exit 2
}
rm -f "$root.debootstrap.log"
# The root is a mount point of its own, as a machine's root is: bubblewrap
# (kestrin-disc try's sandbox) cannot start in a chroot whose root is not.
$sudo mount --bind "$root" "$root"
for m in "${mounts[@]}"; do
    $sudo mount --bind "/$m" "$root/$m"
done
$sudo cp /etc/resolv.conf "$root/etc/resolv.conf"

in_root() {
    # CI passes through: in CI the tests allow no skip but those named.
    $sudo chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" ${CI:+"CI=$CI"} \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
interruptible in_root apt-get update -q >/dev/null
interruptible in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    git sudo ca-certificates >/dev/null
$sudo git clone -q "$repo" "$root/root/kestrin"
echo "fresh-machine: running $command on $release_name in a clone of $(git -C "$repo" rev-parse --short HEAD)"

status=0
interruptible in_root bash -c "cd /root/kestrin && $command" || status=$?

if [ -d "$root/root/kestrin/build/test-results" ]; then
    rm -rf "$repo/build/fresh-machine/$release"
    mkdir -p "$repo/build/fresh-machine/$release"
    cp -r "$root/root/kestrin/build/test-results" "$repo/build/fresh-machine/$release/"
fi
echo "fresh-machine: $command on $release_name exited with $status"
exit $status
