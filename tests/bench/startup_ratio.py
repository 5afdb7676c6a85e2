#!/usr/bin/env python3
"""Start-up of Controller.exe against a minimal console program built the same way, both under
the same Wine with a warm wineserver: the time from spawning the process to the first prompt
on its output pipe, and to the minimal program's one line. Prints both medians and the ratio.

    startup_ratio.py [--runs N] CONTROLLER.exe MINIMAL.exe

WINEPREFIX names the prefix (created on first use). No display is used: the figures are those of
a session without X, the same for both programs.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
WINE_RUN = REPO / "scripts" / "wine-run"
PROMPT = b"[NOTIFY] Please input command:"
MINIMAL_LINE = b"[NOTIFY] ready"
TIMEOUT = 60


def find_tool(*candidates):
    for candidate in candidates:
        found = shutil.which(candidate) or (candidate if os.access(candidate, os.X_OK) else None)
        if found:
            return found
    sys.exit("startup_ratio: not found: " + " or ".join(candidates))


def time_to_line(wine, env, exe, needle, answer):
    """Seconds from spawn until `needle` is on the program's standard output; then `answer` is
    sent and the program is waited for."""
    started = time.perf_counter()
    # The loader itself, not the wine-run script, so that no shell start-up is counted.
    proc = subprocess.Popen([wine, str(exe)], env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    seen = b""
    try:
        while needle not in seen:
            chunk = proc.stdout.read1(4096)
            if not chunk:
                raise RuntimeError(f"{exe} ended before printing {needle!r}: {seen[-300:]!r}")
            seen += chunk
            if time.perf_counter() - started > TIMEOUT:
                raise RuntimeError(f"{exe} did not print {needle!r} in {TIMEOUT} s")
        elapsed = time.perf_counter() - started
        if answer:
            proc.stdin.write(answer)
            proc.stdin.flush()
        proc.stdin.close()
        proc.stdout.read()
        proc.wait(timeout=TIMEOUT)
        return elapsed
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("controller", type=Path)
    parser.add_argument("minimal", type=Path)
    args = parser.parse_args()

    env = dict(os.environ, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    env.setdefault("WINEPREFIX", str(REPO / "build" / "wineprefix"))
    env.pop("DISPLAY", None)
    wine = find_tool("wine64", "wine", "/usr/lib/wine/wine64")
    wineserver = find_tool("wineserver", "/usr/lib/wine/wineserver")
    # wine-run creates the prefix when it is new. A server that ends a few seconds after its
    # last program would be started again, with the session's system processes, inside the
    # measured time: one server of our own stays up for every run.
    subprocess.run([str(WINE_RUN), "cmd.exe", "/c", "exit"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    subprocess.run([wineserver, "-k"], env=env, stderr=subprocess.DEVNULL)
    subprocess.run([wineserver, "-w"], env=env, timeout=TIMEOUT)
    if subprocess.run([wineserver, "-p"], env=env).returncode != 0:
        print("startup_ratio: FAIL: could not start a persistent wineserver", file=sys.stderr)
        return 1
    try:
        programs = [("Controller.exe", args.controller, PROMPT, b"exit\r\n"),
                    ("minimal console program", args.minimal, MINIMAL_LINE, b"")]
        times = {name: [] for name, *_ in programs}
        # Unmeasured starts first: the session's system processes come up and the files come
        # into the cache. Then the two alternate, so that a change of load touches both alike.
        warm_up = 2
        for run in range(warm_up + args.runs):
            for name, exe, needle, answer in programs:
                elapsed = time_to_line(wine, env, exe, needle, answer)
                if run >= warm_up:
                    times[name].append(elapsed)
    except (RuntimeError, subprocess.TimeoutExpired) as error:
        print(f"startup_ratio: FAIL: {error}", file=sys.stderr)
        return 1
    finally:
        subprocess.run([wineserver, "-k"], env=env)

    controller = statistics.median(times["Controller.exe"]) * 1000
    minimal = statistics.median(times["minimal console program"]) * 1000
    print(f"startup_ratio: spawn -> first prompt of Controller.exe: median {controller:.1f} ms"
          f" (min {min(times['Controller.exe']) * 1000:.1f}, {args.runs} runs)")
    print(f"startup_ratio: spawn -> line of the minimal console program: median {minimal:.1f} ms"
          f" (min {min(times['minimal console program']) * 1000:.1f}, {args.runs} runs)")
    print(f"startup_ratio: ratio controller / minimal: {controller / minimal:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
