#!/usr/bin/env bash
# Makes the staging folder of a small web site that the disc tests make into
# a disc: long names, blanks, a name outside ASCII, .html and .htm pages, a
# folder seven deep, an empty file and one of some size.
#
#   tests/wine/make-disc-staging.sh FOLDER
#
# FOLDER must be new or empty: the script deletes nothing, so a wrong
# argument cannot cost anyone their files.
set -euo pipefail
if [ $# -ne 1 ] || [ -z "$1" ]; then
    echo "usage: $0 FOLDER (a new or empty folder)" >&2
    exit 2
fi
staging=$1
if [ -e "$staging" ] && { [ ! -d "$staging" ] || [ -n "$(ls -A "$staging")" ]; }; then
    echo "$0: $staging exists and is not an empty folder; remove it first" >&2
    exit 2
fi
mkdir -p "$staging/site/pages/Über uns" "$staging/site/images" \
    "$staging/site/archive/2026/12/13/notes/old"
cd "$staging"
printf '<html><body>Welcome</body></html>\r\n' >site/index.html
printf '<html>old index</html>\n' >site/Index.htm           # derives the same 8.3 name
printf 'body { color: black }\n' >"site/style sheet.css"
printf 'about\n' >"site/pages/About the publisher.html"
printf 'about, second edition\n' >"site/pages/About the publisher (2).html"
printf 'uns\n' >"site/pages/Über uns/Wer wir sind.htm"
printf 'deep\n' >site/archive/2026/12/13/notes/old/first.draft.txt
: >site/empty.txt
head -c 300000 /dev/urandom >"site/images/a rather long picture name.bin"
printf 'readme\r\n' >README
