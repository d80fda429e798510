#!/usr/bin/env python3
"""The result of one run of a test executable, from its own GoogleTest report.

    gtest-verdict.py <report.xml> <exit code> <name> [--wine-deaths <log>]

GoogleTest writes the XML report (--gtest_output=xml:<file>) when its last case has ended,
before the process exits. The run passes only when the process ended with exit code 0 and its
report is complete, counts at least one case run and none failed, skipped or disabled.

With --wine-deaths, Wine's Linux-side death (exit code 139 or 135, SIGSEGV or SIGBUS of the
Wine process itself, README "The Wine version") after a complete report in which every case ran
and passed is accepted: the run's result is that report. The event is printed on a line of its
own, starting "WINE DEATH", and appended to the log, which tools/test.sh counts. Any other
exit code, and any death before a complete all-passed report, fails.

Prints one line "gtest: <name>: ..." with what the report says; exits 0 for a pass, else the
process's exit code (1 when that was 0).
"""
import sys
import xml.etree.ElementTree as ElementTree

SIGNAL_NAMES = {139: "SIGSEGV", 135: "SIGBUS"}


def read_report(path):
    """(ran, failed names, skipped, disabled) from the report, or a reason it cannot be read."""
    try:
        root = ElementTree.parse(path).getroot()
    except FileNotFoundError:
        return "no test report was written (the process ended before its last case ended)"
    except (ElementTree.ParseError, OSError) as error:
        return "the test report is incomplete or unreadable (%s)" % error
    if root.tag != "testsuites":
        return "the test report has no <testsuites> element"
    ran = skipped = disabled = 0
    failed = []
    for case in root.iter("testcase"):
        if case.get("status") == "notrun":
            disabled += 1
            continue
        if case.get("result") == "skipped" or case.find("skipped") is not None:
            skipped += 1
            continue
        ran += 1
        if case.find("failure") is not None or case.find("error") is not None:
            failed.append("%s.%s" % (case.get("classname"), case.get("name")))
    declared = int(root.get("tests", "-1"))
    if declared != ran + skipped + disabled:
        return "the test report is incomplete: it declares %d cases and holds %d" % (
            declared, ran + skipped + disabled)
    return ran, failed, skipped, disabled


def main():
    args = sys.argv[1:]
    deaths_log = None
    if "--wine-deaths" in args:
        at = args.index("--wine-deaths")
        deaths_log = args[at + 1]
        del args[at:at + 2]
    if len(args) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 1
    path, code, name = args[0], int(args[1]), args[2]
    failing = code if code != 0 else 1

    report = read_report(path)
    if isinstance(report, str):
        print("gtest: %s: FAILED: %s; exit code %d" % (name, report, code))
        return failing
    ran, failed, skipped, disabled = report
    summary = "%d cases ran, %d failed" % (ran, len(failed))
    problems = []
    if ran == 0:
        problems.append("no case ran")
    if failed:
        problems.append("%d cases failed: %s" % (len(failed), ", ".join(failed)))
    if skipped:
        problems.append("%d cases skipped themselves" % skipped)
    if disabled:
        problems.append("%d cases are disabled" % disabled)
    if problems:
        print("gtest: %s: FAILED: %s (%s); exit code %d" % (name, "; ".join(problems), summary, code))
        return failing
    if code == 0:
        print("gtest: %s: passed, %s" % (name, summary))
        return 0
    if deaths_log and code in SIGNAL_NAMES:
        line = ("WINE DEATH: %s: every case ran and passed (%s; the report was complete), then Wine "
                "died of %s on the Linux side as the process ended (exit code %d); the report is "
                "the result" % (name, summary, SIGNAL_NAMES[code], code))
        print(line)
        with open(deaths_log, "a") as log:
            log.write(line + "\n")
        return 0
    print("gtest: %s: FAILED: every case passed (%s) but the process ended with exit code %d" % (
        name, summary, code))
    return failing


if __name__ == "__main__":
    sys.exit(main())
