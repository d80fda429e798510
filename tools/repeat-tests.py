#!/usr/bin/env python3
"""Runs the Wine test executables of a build tree many times and counts how each run ended.

    tools/repeat-tests.py [--build build/win64] [--lanes 3] [--cores DIR] [NAME=RUNS ...]

NAME=RUNS sets how often a CTest test runs; "*=N" sets it for all the others (default:
BarTests, BottomBarTests and PenBarTests 30 times, every other Wine test executable 5 times).
Each run is one process, never repeated: its result is its own GoogleTest report
(tools/gtest-verdict.py), and its exit code tells whether Wine died on the Linux side (139 or
135, SIGSEGV or SIGBUS). The program and the tests run on all processors.

The runs are spread over lanes, each with an Xvfb display, a copy of the tree's Wine prefix and
a Wine server of its own; one executable never runs in two lanes at once. The environment is
what tools/wine-env.sh prints and CTest sets for the test. With --cores, the Wine processes may
leave core dumps (the kernel's core_pattern decides where; with a relative one, the process's
current folder) and the folder keeps a list of the runs that died.

Prints one line per run and the table "executable runs deaths failures"; exits 1 when any run
died or failed. The build must be done and its prefix made (tools/wine-env.sh).
"""
import argparse
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_RUNS = {"BarTests": 30, "BottomBarTests": 30, "PenBarTests": 30, "*": 5}


def wine_tests(build):
    """CTest's Wine test executables of the tree: name -> (command, environment, folder, timeout)."""
    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], capture_output=True,
                           text=True, check=True)
    tests = {}
    for test in json.loads(shown.stdout)["tests"]:
        command = test.get("command") or []
        if len(command) < 3 or not command[0].endswith("wine-run.sh"):
            continue  # the scripts (journey, screenshot check) are not test executables
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        env = dict(item.split("=", 1) for item in props.get("ENVIRONMENT", []))
        tests[test["name"]] = (command[2:], env, props.get("WORKING_DIRECTORY", build),
                               int(props.get("TIMEOUT", 300)))
    return tests


def wine_environment(build):
    printed = subprocess.run(["bash", os.path.join(HERE, "wine-env.sh"), "--print", build],
                             capture_output=True, text=True, check=True).stdout
    env = dict(os.environ)
    script = printed + "\nenv -0\n"
    out = subprocess.run(["bash", "-c", script], capture_output=True, check=True, env=env).stdout
    return dict(item.split("=", 1) for item in out.decode().split("\0") if "=" in item)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class Lane:
    def __init__(self, number, build, scratch, base_env):
        self.number = number
        self.folder = os.path.join(scratch, "lane-%d" % number)
        os.makedirs(os.path.join(self.folder, "reports"), exist_ok=True)
        prefix = os.path.join(self.folder, "prefix")
        shutil.copytree(os.path.join(build, "wineprefix-wine10"), prefix, symlinks=True)
        self.display = self.start_display()
        self.env = dict(base_env, WINEPREFIX=prefix, DISPLAY=self.display)
        subprocess.run([os.path.join(HERE, "in-root.sh"), "/usr/lib/wine/wineserver", "-p"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([os.path.join(HERE, "in-root.sh"), self.env["WINELOADER"], "wineboot"], env=self.env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def start_display(self):
        # Xvfb picks a free display number and reports it (tools/display.sh says why).
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24",
                                      "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise RuntimeError("no display could be started")
        return ":" + number

    def run(self, name, index, test, cores):
        command, env, folder, timeout = test
        report = os.path.join(self.folder, "reports", "%s-%d.gtest.xml" % (name, index))
        args = [a for a in command[1:] if not a.startswith("--gtest_output=")]
        args.append("--gtest_output=xml:" + windows_path(report))
        run_env = dict(self.env, **env)
        limits = None
        if cores:
            def limits():
                resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        started = time.time()
        output = os.path.join(self.folder, "reports", "%s-%d.log" % (name, index))
        with open(output, "w") as out:
            code = subprocess.run([os.path.join(HERE, "in-root.sh"), "timeout", "-k", "10", str(timeout),
                                   self.env["WINELOADER"], command[0]] + args, cwd=folder, env=run_env,
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                  preexec_fn=limits).returncode
        verdict = subprocess.run([sys.executable, os.path.join(HERE, "gtest-verdict.py"), report, str(code), name],
                                 capture_output=True, text=True)
        # A death after a complete, all-passed report is counted as a death, not as a failure.
        passed = verdict.returncode == 0 or (code in (139, 135) and "every case passed" in verdict.stdout)
        if not passed or code:
            # What the run printed, for whoever reads the table.
            kept = os.path.join(os.path.dirname(os.path.dirname(self.folder)), "repeat-tests-failures")
            os.makedirs(kept, exist_ok=True)
            shutil.copy(output, kept)
        return code, passed, verdict.stdout.strip(), time.time() - started

    def close(self):
        subprocess.run([os.path.join(HERE, "in-root.sh"), "/usr/lib/wine/wineserver", "-k"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.xvfb.terminate()
        self.xvfb.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/win64")
    parser.add_argument("--lanes", type=int, default=3)
    parser.add_argument("--cores")
    parser.add_argument("runs", nargs="*")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    runs = dict(DEFAULT_RUNS) if not options.runs else {}
    for spec in options.runs:
        name, count = spec.split("=")
        runs[name] = int(count)
    tests = wine_tests(build)
    plan = {name: runs.get(name, runs.get("*", 0)) for name in tests}
    jobs = [(name, i) for i in range(1, max(plan.values(), default=0) + 1) for name in tests if i <= plan[name]]
    if not jobs:
        print("repeat-tests: nothing to run")
        return 1

    scratch = tempfile.mkdtemp(prefix="repeat-tests-", dir=build)
    env = wine_environment(build)
    lanes = [Lane(n, build, scratch, env) for n in range(1, options.lanes + 1)]
    lock = threading.Lock()
    running = set()
    table = {name: [0, 0, 0] for name in tests if plan[name]}
    if options.cores:
        os.makedirs(options.cores, exist_ok=True)

    def next_job():
        with lock:
            for job in jobs:
                if job[0] not in running:
                    jobs.remove(job)
                    running.add(job[0])
                    return job
            return None if not jobs else "wait"

    def work(lane):
        while True:
            job = next_job()
            if job is None:
                return
            if job == "wait":
                time.sleep(1)
                continue
            name, index = job
            code, passed, verdict, seconds = lane.run(name, index, tests[name], options.cores)
            died = code in (139, 135)
            with lock:
                running.discard(name)
                row = table[name]
                row[0] += 1
                row[1] += died
                row[2] += not passed
                print("%-22s run %2d  lane %d  exit code %3d  %5.0f s  %s%s" % (
                    name, index, lane.number, code, seconds, "DIED " if died else "", verdict), flush=True)
                if died and options.cores:
                    core = os.path.join(tests[name][2], "core")
                    if os.path.exists(core):
                        shutil.move(core, os.path.join(options.cores, "core-%s-%d" % (name, index)))
                    with open(os.path.join(options.cores, "deaths.txt"), "a") as log:
                        log.write("%s run %d lane %d at %s: exit code %d\n" % (
                            name, index, lane.number, time.strftime("%H:%M:%S"), code))

    threads = [threading.Thread(target=work, args=(lane,)) for lane in lanes]
    try:
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        for lane in lanes:
            lane.close()
        shutil.rmtree(scratch, ignore_errors=True)
    print()
    print("| executable | runs | deaths | failures |")
    print("|---|---|---|---|")
    for name, (count, died, failed) in table.items():
        print("| %s | %d | %d | %d |" % (name, count, died, failed))
    bad = sum(row[1] + row[2] for row in table.values())
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
