#!/usr/bin/env python3
"""Soak of Begin and Stop: one Controller.exe runs N cycles on DefaultBox with the real
Launcher.exe and a short-lived program chosen in the open-file dialog (xdotool under Xvfb).
Each cycle writes a value Cycle<i> into the mounted hive before its Stop, so every value must
be in RegHive.hiv at the end, and no UpdateRegHive.hiv may be left. After each cycle the
controller's handle count (system handle list) and memory are sampled from outside. Wine's
open-file dialog leaves one key handle open per file chosen (comdlg32's LastVisitedMRU): those
are counted apart, so that the controller's own handles are judged.

    soak.py [--cycles N] CONTROLLER.exe LAUNCHER.exe HIVE_TOOL.exe BOX_PROGRAM.exe PROBE.exe

Prints the figures: handles and memory at the start and end, and the least-squares slope per
cycle. Fails on a failed Begin or Stop, a lost value, a left-over update file, or a handle leak
that holds over the whole run (half a handle per cycle or more, in the trend and in the total).
Time and memory are printed, never judged.
"""
import argparse
import os
import re
import subprocess
import sys
import time
from pathlib import Path

# The test tree stays free of bytecode caches.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from begin_stop import (PROMPT, SUCCESS_BEGIN, SUCCESS_STOP, TIMEOUT,  # noqa: E402
                        Dialog, Environment, Failure, Session, begin_with, check, check_begun,
                        check_stopped, set_up_layout, wait_for_runs)

SOAK_KEY = r"USER\Soak"
# One handle lost per cycle is the smallest real leak; it shows as a slope of 1 and a total of
# one per cycle. The controller's own count otherwise stays flat, so half of that in both the
# trend and the total is no noise.
LEAK_HANDLES_PER_CYCLE = 0.5


def step(text):
    print(f"soak: {text}", file=sys.stderr, flush=True)


def cycle_value(i):
    return f"V {SOAK_KEY}|Cycle{i}|1|value of cycle {i}"


def slope(values):
    """Least-squares slope of `values` against their index."""
    n = len(values)
    if n < 2:
        return 0.0
    mean_x = (n - 1) / 2
    mean_y = sum(values) / n
    num = sum((x - mean_x) * (y - mean_y) for x, y in enumerate(values))
    den = sum((x - mean_x) ** 2 for x in range(n))
    return num / den


def wait_idle(session):
    """Waits until the controller shows its prompt again, without taking it from the session."""
    deadline = time.monotonic() + TIMEOUT
    with session.lock:
        while session.text.find(PROMPT, session.seen) < 0:
            left = deadline - time.monotonic()
            if left <= 0 or session.proc.poll() is not None:
                raise Failure("the controller did not come back to its prompt")
            session.lock.wait(min(left, 0.5))


def unix_pid(session, environment):
    """The Linux process that runs Controller.exe: wine-run and the loader exec into it, so it
    keeps the pid of the process we started; otherwise it is looked for by its command line."""
    def is_controller(pid):
        try:
            cmdline = Path(f"/proc/{pid}/cmdline").read_bytes()
            env = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
        except OSError:
            return False
        prefix = ("WINEPREFIX=" + environment.env["WINEPREFIX"]).encode()
        return cmdline.split(b"\0")[0].endswith(b"Controller.exe") and prefix in env

    if is_controller(session.proc.pid):
        return session.proc.pid
    found = [int(p) for p in os.listdir("/proc") if p.isdigit() and is_controller(p)]
    check(len(found) == 1, f"{len(found)} Linux processes run this prefix's Controller.exe")
    return found[0]


def anonymous_kb(pid):
    """Anonymous resident memory of a Linux process: what Wine gives for private bytes of another
    process is only its swap, so the memory figure is read here."""
    status = Path(f"/proc/{pid}/status").read_text()
    match = re.search(r"^RssAnon:\s+(\d+) kB", status, re.M)
    check(match is not None, f"no RssAnon in /proc/{pid}/status")
    return int(match.group(1))


def sample(environment, pid):
    """(all handles, handles of the controller's own, anonymous kB). Wine's open-file dialog
    leaves its LastVisitedMRU key open after every file chosen: those are Wine's, not ours."""
    result = environment.wine(environment.drive_c / "E2E" / "process_probe.exe", "Controller.exe")
    fields = {k: int(v) for k, v in re.findall(r"(\w+)=(\d+)", result.stdout.decode())}
    check({"handles", "dialog_mru_keys"} <= fields.keys(), f"the probe printed {result.stdout!r}")
    return (fields["handles"], fields["handles"] - fields["dialog_mru_keys"],
            anonymous_kb(pid))


def run_cycles(environment, cycles):
    dialog = Dialog(environment)
    update_file = environment.drive_c / "SandBox" / "DefaultBox" / "UpdateRegHive.hiv"
    session = Session(environment, environment.drive_c / "Vantrel" / "Controller.exe")
    wait_idle(session)
    pid = unix_pid(session, environment)
    before = sample(environment, pid)
    samples = []
    seconds = []
    for i in range(cycles):
        started = time.monotonic()
        _, result = begin_with(session, dialog, "1")
        check(result == SUCCESS_BEGIN, f"cycle {i}: Begin failed")
        wait_for_runs(environment, i + 1)
        mounted = check_begun(environment)
        lost = [n for n in range(i) if cycle_value(n) not in mounted]
        check(not lost, f"cycle {i}: the mounted hive lost the values of cycles {lost}")

        environment.wine(environment.drive_c / "E2E" / "hive_tool.exe", "set", "HKU",
                         "SandBox_DefaultBox\\" + SOAK_KEY, f"Cycle{i}", "sz",
                         f"value of cycle {i}")
        _, result = session.stop()
        check(result == SUCCESS_STOP, f"cycle {i}: Stop failed")
        check(not update_file.exists(), f"cycle {i}: UpdateRegHive.hiv left behind")

        wait_idle(session)
        samples.append(sample(environment, pid))
        seconds.append(time.monotonic() - started)
        step(f"cycle {i + 1}/{cycles}: {samples[-1][0]} handles ({samples[-1][1]} without the"
             f" dialog's MRU keys), {samples[-1][2]} kB anonymous, {seconds[-1]:.1f} s")

    saved = check_stopped(environment)
    lost = [n for n in range(cycles) if cycle_value(n) not in saved]
    check(not lost, f"RegHive.hiv lost the values of cycles {lost}")
    session.close()
    return before, samples, seconds


def report(cycles, before, samples, seconds):
    everything = [h for h, _, _ in samples]
    handles = [h for _, h, _ in samples]
    memory = [m for _, _, m in samples]
    handle_slope = slope(handles)
    print(f"soak: {cycles} Begin/Stop cycles, every value kept, no UpdateRegHive.hiv left")
    print(f"soak: controller handles: {before[1]} before the first Begin, {handles[0]} after"
          f" cycle 1, {handles[-1]} after cycle {cycles}; slope {handle_slope:+.3f} per cycle")
    print(f"soak: the same with the LastVisitedMRU keys Wine's open-file dialog leaves open:"
          f" {before[0]}, {everything[0]}, {everything[-1]};"
          f" slope {slope(everything):+.3f} per cycle")
    print(f"soak: controller memory (anonymous resident, kB): {before[2]} before the first"
          f" Begin, {memory[0]} after cycle 1, {memory[-1]} after cycle {cycles};"
          f" slope {slope(memory):+.2f} kB per cycle")
    ordered = sorted(seconds)
    print(f"soak: seconds per cycle: median {ordered[len(ordered) // 2]:.2f},"
          f" max {ordered[-1]:.2f}, total {sum(seconds):.0f}")
    sys.stdout.flush()
    growth = handles[-1] - handles[0]
    check(not (handle_slope >= LEAK_HANDLES_PER_CYCLE and
               growth >= LEAK_HANDLES_PER_CYCLE * (len(handles) - 1)),
          f"handle leak: {growth} handles more over {len(handles) - 1} cycles,"
          f" slope {handle_slope:.2f} per cycle")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cycles", type=int, default=10)
    for name in ("controller", "launcher", "hive_tool", "box_program", "probe"):
        parser.add_argument(name, type=Path)
    args = parser.parse_args()
    if args.cycles < 2:
        parser.error("--cycles must be 2 or more for a trend")

    prefix = os.environ.get("WINEPREFIX") or str(args.controller.parent.parent / "wineprefix-boxes")
    environment = Environment(prefix)
    # A server left by an interrupted run would hold its mounted hives.
    subprocess.run([environment.wineserver, "-k"], env=environment.env, stderr=subprocess.DEVNULL)
    try:
        # The first use creates the prefix and waits for its server to end; only then can one
        # server be kept running for the whole soak, which the mounted hive lives in.
        environment.wine(args.hive_tool, check_rc=False)
        subprocess.run([environment.wineserver, "-w"], env=environment.env, timeout=TIMEOUT)
        started = subprocess.run([environment.wineserver, "-p"], env=environment.env)
        check(started.returncode == 0, "could not start a persistent wineserver")
        environment.start_display()
        set_up_layout(environment, args.controller, args.launcher, args.hive_tool,
                      args.box_program)
        (environment.drive_c / "E2E" / "process_probe.exe").write_bytes(args.probe.read_bytes())
        before, samples, seconds = run_cycles(environment, args.cycles)
        report(args.cycles, before, samples, seconds)
    except (Failure, subprocess.TimeoutExpired) as error:
        print(f"FAIL: {error}", file=sys.stderr)
        return 1
    finally:
        environment.stop()
    print("soak: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
