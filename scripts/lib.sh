# Sourced by the project's scripts: what several of them need once.

# "sudo" where this script is not run as root, else nothing: put before a
# command that needs root ("$sudo apt-get ...").
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

# Adds the "ok - ..." and "not ok - ..." lines of a check script's output
# to the totals passed and failed; status is the script's exit status, and
# one that failed without a "not ok" line counts as a failure: its checks
# could not run.
count_check_lines() {  # output file, exit status
    passed=$((passed + $(grep -c '^ok' "$1")))
    failed=$((failed + $(grep -c '^not ok' "$1")))
    if [ "$2" -ne 0 ] && ! grep -q '^not ok' "$1"; then
        failed=$((failed + 1))
    fi
}
