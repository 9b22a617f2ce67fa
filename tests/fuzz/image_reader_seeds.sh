#!/usr/bin/env bash
# Writes the image fuzz target's first inputs into FOLDER: small discs of
# each kind check reads (ISO 9660, Joliet, a UDF bridge disc, UDF alone,
# UDF 2.50 with a metadata partition, a file rewritten through an indirect
# entry, mkudffs's UDF with a virtual allocation table), each from block 16 on, as the target takes them. From
# these a short run reaches deep into each reader, where from nothing it
# would not find a UDF volume in seconds.
#
#   tests/fuzz/image_reader_seeds.sh FOLDER
set -euo pipefail
folder=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/kestrin-image-seeds.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$folder" "$work/disc/Pages"
printf '[autorun]\r\nopen=Kestrin.exe &Setup Files.lst\r\n' >"$work/disc/AUTORUN.INF"
printf 'MZ' >"$work/disc/Kestrin.exe"
printf 'Pages\\index.htm C:\\APP\\index.htm\r\n\032' >"$work/disc/Setup Files.lst"
printf '<html>' >"$work/disc/Pages/index.htm"

# From block 16 on: the target puts zeros before it.
keep() {  # image, seed name
    tail -c +32769 "$1" >"$folder/$2"
}
xorriso -as mkisofs -quiet -o "$work/iso" "$work/disc" 2>/dev/null && keep "$work/iso" iso9660
xorriso -as mkisofs -quiet -J -o "$work/joliet" "$work/disc" 2>/dev/null && keep "$work/joliet" joliet
udf_disc="$here/../harness/udf_disc.py"
"$udf_disc" "$work/bridge" "$work/disc" --joliet-names 4 && keep "$work/bridge" udf-bridge
"$udf_disc" "$work/alone" "$work/disc" --udf-only && keep "$work/alone" udf-alone
"$udf_disc" "$work/metadata" "$work/disc" --udf-only --metadata && keep "$work/metadata" udf-metadata
"$udf_disc" "$work/rewritten" "$work/disc" --udf-only --rewritten index.htm && keep "$work/rewritten" udf-rewritten
/usr/sbin/mkudffs -b 2048 --media-type=bdr "$work/bdr" 400 >/dev/null && keep "$work/bdr" udf-vat
