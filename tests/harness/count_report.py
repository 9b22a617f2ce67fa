#!/usr/bin/env python3
"""Counts test programs' runs for scripts/test.sh, failing closed.

    count_report.py REPORT STATUS [REPORT STATUS]... [--ci] [--allow-skip NAME]... [--expect NAME]...

Each REPORT is a program's GoogleTest XML report, and STATUS its exit status
(or "missing" when it is not known). Prints one "not ok - ..." line for each
fault found, then a last line "PASSED FAILED SKIPPED".

- A missing, empty or cut-off report is a failure: the program did not run
  to its end, whatever it printed.
- A program that exited non-zero failed, even when its report shows no
  failure: a suite's set-up that failed (GoogleTest then skips its tests and
  reports none failed), a leak that LeakSanitizer reports after the report
  is written, a crash after it.
- With --ci, a skipped or disabled test is a failure unless --allow-skip
  names it ("Suite.Test"): a test that cannot run where CI runs must say so
  on that list, with its reason beside it in the caller.
- Each --expect names a test that must have run, and not been skipped:
  a filter that matches nothing runs nothing and reports no failure. The
  runs given together count as one (the shards of one filter, say).
"""

import argparse
import sys
import xml.etree.ElementTree as ET


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("runs", nargs="+", metavar="REPORT STATUS")
    parser.add_argument("--ci", action="store_true")
    parser.add_argument("--allow-skip", action="append", default=[])
    parser.add_argument("--expect", action="append", default=[])
    args = parser.parse_args()
    if len(args.runs) % 2:
        parser.error("each report needs its exit status")

    problems = []
    passed = failed = skipped = 0
    ran = {}  # "Suite.Test" -> "passed", "failed" or "skipped"
    for report, status in zip(args.runs[::2], args.runs[1::2]):
        try:
            root = ET.parse(report).getroot()
            if root.tag != "testsuites":
                raise ET.ParseError("its root is <%s>, not <testsuites>" % root.tag)
        except (OSError, ET.ParseError) as error:
            root = None
            problems.append("%s: no whole report (%s): the program did not run to its end" % (report, error))
            failed += 1
        reported = 0
        for case in [] if root is None else root.iter("testcase"):
            name = "%s.%s" % (case.get("classname", "?"), case.get("name", "?"))
            if case.find("failure") is not None or case.find("error") is not None:
                outcome = "failed"
            elif (case.find("skipped") is not None or case.get("result") == "skipped"
                  or case.get("status") == "notrun"):
                outcome = "skipped"
            else:
                outcome = "passed"
            ran[name] = outcome
            if outcome == "failed":
                failed += 1
                reported += 1
            elif outcome == "passed":
                passed += 1
            else:
                skipped += 1
                if args.ci and name not in args.allow_skip:
                    problems.append("%s was skipped, and CI allows no skip but those named in scripts/test.sh"
                                    % name)
                    failed += 1

        if root is not None and status != "0" and reported == 0:
            problems.append("%s: the program exited with status %s while its report shows no failure "
                            "(a suite's set-up, a leak or a crash)" % (report, status))
            failed += 1

    for name in args.expect:
        outcome = ran.get(name)
        if outcome is None or outcome == "skipped":
            problems.append("%s did not run (%s)" % (name, "skipped" if outcome else "not in the report"))
            failed += 1

    for problem in problems:
        print("not ok - " + problem)
    print(passed, failed, skipped)


if __name__ == "__main__":
    sys.exit(main())
