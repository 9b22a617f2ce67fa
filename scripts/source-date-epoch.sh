# Sourced: exports SOURCE_DATE_EPOCH, unless it is set, as the last commit's
# time (else the changelog's), as Debian takes it from the changelog. Every
# time a build records comes from it, so two builds of one commit agree.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$(dirname "${BASH_SOURCE[0]}")/.." log -1 --format=%ct 2>/dev/null ||
        dpkg-parsechangelog -l "$(dirname "${BASH_SOURCE[0]}")/../packaging/changelog" -S Timestamp)
fi
export SOURCE_DATE_EPOCH
