"""Runs a table of cases: run(case, index) returns the case's faults; one line per case, then
PASS or the number failing. Returns the exit status for the script (0 or 1)."""
import os
import re
import shutil


def run_table(work, cases, run):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failed = 0
    for i, case in enumerate(cases):
        faults = run(case, i)
        print(("FAIL " if faults else "ok   ") + case.name)
        for f in faults:
            print("     " + f)
        failed += bool(faults)
    print(f"{failed} failing cases" if failed else "PASS")
    return 1 if failed else 0


def status_and_lines(returncode, status, err, errs, match=re.fullmatch):
    """The faults of a run's exit status and of its standard error, one pattern a line."""
    faults = []
    if returncode != status:
        faults.append(f"exit status {returncode}, want {status}")
    lines = err.splitlines()
    if len(lines) != len(errs) or not all(match(w, g) for w, g in zip(errs, lines)):
        faults.append(f"stderr {lines!r}, want lines matching {errs!r}")
    return faults
