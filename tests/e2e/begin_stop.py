#!/usr/bin/env python3
"""Begin and Stop end to end: the real Controller.exe and Launcher.exe under Wine, the open-file
dialog driven with xdotool under Xvfb.

    begin_stop.py CONTROLLER.exe LAUNCHER.exe HIVE_TOOL.exe BOX_PROGRAM.exe

The installed layout is set up here (the product key with RestorePath C:\\SandBox, the box
DefaultBox, a template RegHive.hiv) in the prefix named by WINEPREFIX. A mounted hive lives only
in the wineserver's memory, so one wineserver is kept alive for the whole run.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
WINE_RUN = REPO / "scripts" / "wine-run"
TIMEOUT = 60

SUCCESS_BEGIN = "[NOTIFY] SandBox begin sucessfully!"
FAILURE_BEGIN = "[NOTIFY] Begin SandBox failed!"
SUCCESS_STOP = "[NOTIFY] SandBox stop sucessfully!"
FAILURE_STOP = "[NOTIFY] Stop SandBox failed!"
PROMPT = "[NOTIFY] Please input command:"
ANSWER_PROMPT = "of SandBox:"
ROW_ON = "   1       DefaultBox            [ON]\n"
ROW_OFF = "   1       DefaultBox            [OFF]\n"


class Failure(Exception):
    pass


def step(text):
    print(f"begin_stop: {text}", file=sys.stderr, flush=True)


def check(condition, message):
    if not condition:
        raise Failure(message)


def find_tool(*candidates):
    for candidate in candidates:
        found = shutil.which(candidate)
        if found:
            return found
    raise Failure("not found: " + " or ".join(candidates))


class Environment:
    def __init__(self, prefix):
        self.env = dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.drive_c = Path(prefix) / "drive_c"
        self.wineserver = find_tool("wineserver", "/usr/lib/wine/wineserver")
        self.xvfb = None

    def start_display(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            check(chunk, "Xvfb did not report its display")
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def wine(self, *args, check_rc=True):
        # Files, not pipes: the processes that Wine starts beside a program (services, devices)
        # inherit its output and keep a pipe open for as long as the server lives.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            returncode = subprocess.run([str(WINE_RUN), *map(str, args)], env=self.env,
                                        stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                        timeout=TIMEOUT).returncode
            out.seek(0)
            err.seek(0)
            result = subprocess.CompletedProcess(args, returncode, out.read(), err.read())
        if check_rc:
            check(result.returncode == 0, f"{args} exited {result.returncode}: {result.stderr!r}")
        return result

    def tool(self, *args):
        return self.wine(self.drive_c / "E2E" / "hive_tool.exe", *args, check_rc=False)

    def dump(self, root, path):
        result = self.tool("dump", root, path)
        return result.returncode, result.stdout.decode("utf-8").splitlines()

    def dump_file(self, windows_path):
        result = self.tool("dumpfile", windows_path)
        check(result.returncode == 0, f"{windows_path} does not load as a hive")
        return result.stdout.decode("utf-8").splitlines()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=TIMEOUT)

    def stop(self):
        subprocess.run([self.wineserver, "-k"], env=self.env)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(timeout=10)


class Session:
    """One Controller.exe with its console on pipes."""

    def __init__(self, environment, exe):
        self.proc = subprocess.Popen([str(WINE_RUN), str(exe)], env=environment.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)
        self.text = ""
        self.seen = 0
        self.lock = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            chunk = self.proc.stdout.read1(4096)
            if not chunk:
                break
            with self.lock:
                # The runtime's text mode writes the CR of each "\r\n" once more.
                self.text += chunk.decode("latin-1").replace("\r", "")
                self.lock.notify_all()

    def expect(self, *needles):
        """Waits for the first of `needles` after what was already expected; returns it with the
        text that came before it."""
        deadline = time.monotonic() + TIMEOUT
        with self.lock:
            while True:
                hits = [(self.text.find(n, self.seen), n) for n in needles]
                hits = [(at, n) for at, n in hits if at >= 0]
                if hits:
                    at, needle = min(hits)
                    before = self.text[self.seen:at]
                    self.seen = at + len(needle)
                    return needle, before
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    raise Failure(f"waited for {needles}; output ends with:\n"
                                  f"{self.text[self.seen:][-1500:]}")
                self.lock.wait(min(left, 0.5))

    def send(self, line):
        self.proc.stdin.write((line + "\r\n").encode())
        self.proc.stdin.flush()

    def command(self, command, answer, list_heading):
        """Runs Begin or Stop up to the answer; returns the box list that was shown."""
        self.expect(PROMPT)
        self.send(command)
        self.expect(list_heading)
        _, listing = self.expect(ANSWER_PROMPT)
        self.send(answer)
        return listing

    def begin(self, answer):
        return self.command("1", answer, "to begin.")

    def stop(self, answer="1"):
        listing = self.command("2", answer, "to stop.")
        result, _ = self.expect(SUCCESS_STOP, FAILURE_STOP)
        return listing, result

    def close(self):
        self.expect(PROMPT)
        self.send("exit")
        self.proc.wait(timeout=TIMEOUT)


class Dialog:
    """The open-file dialog, found by its title."""

    SETTLE = 1.0  # the window is mapped before its controls take keys

    def __init__(self, environment):
        self.environment = environment

    def _windows(self):
        return self.environment.xdotool("search", "--name", "^Open$").stdout.split()

    def _appear(self):
        result = self.environment.xdotool("search", "--sync", "--name", "^Open$")
        check(result.stdout.split(), "the open-file dialog did not appear")
        time.sleep(self.SETTLE)

    def _focus(self):
        windows = self._windows()
        if windows:
            self.environment.xdotool("windowfocus", "--sync", windows[-1])
        return windows

    def _closes(self, seconds):
        deadline = time.monotonic() + seconds
        while self._windows():
            if time.monotonic() > deadline:
                return False
            time.sleep(0.2)
        return True

    def choose(self, windows_path):
        self._appear()
        for _ in range(3):
            # A message box about a mistyped path is a second window of the same title: dismiss
            # it and type again.
            if len(self._focus()) > 1:
                self.environment.xdotool("key", "Return")
                time.sleep(self.SETTLE)
                self._focus()
            # Alt+N moves to the file name field and selects what it holds.
            self.environment.xdotool("key", "alt+n")
            self.environment.xdotool("type", "--delay", "20", windows_path)
            self.environment.xdotool("key", "Return")
            if self._closes(15):
                return
        raise Failure("the open-file dialog did not take the path")

    def cancel(self):
        self._appear()
        self._focus()
        self.environment.xdotool("key", "Escape")
        check(self._closes(TIMEOUT), "the open-file dialog did not close")


def set_up_layout(environment, controller, launcher, hive_tool, box_program):
    c = environment.drive_c
    for directory in ("Vantrel", "NoLauncher", "E2E", "SandBox"):
        shutil.rmtree(c / directory, ignore_errors=True)
    (c / "Vantrel").mkdir()
    (c / "NoLauncher").mkdir()
    (c / "E2E").mkdir()
    (c / "SandBox" / "DefaultBox").mkdir(parents=True)
    shutil.copy(controller, c / "Vantrel" / "Controller.exe")
    shutil.copy(launcher, c / "Vantrel" / "Launcher.exe")
    shutil.copy(controller, c / "NoLauncher" / "Controller.exe")
    shutil.copy(hive_tool, c / "E2E" / "hive_tool.exe")
    shutil.copy(box_program, c / "E2E" / "box_program.exe")
    tool = c / "E2E" / "hive_tool.exe"
    environment.wine(tool, "delkey", "HKLM", r"SOFTWARE\VantrelSandbox")
    environment.wine(tool, "set", "HKLM", r"SOFTWARE\VantrelSandbox\Config", "RestorePath",
                     "expand", r"C:\SandBox")
    environment.wine(tool, "mkkey", "HKLM", r"SOFTWARE\VantrelSandbox\SandBox\DefaultBox")
    environment.wine(tool, "template", r"C:\SandBox\DefaultBox\RegHive.hiv")


def runs_of_the_program(environment):
    ran = environment.drive_c / "E2E" / "ran.txt"
    return ran.read_text().count("ran") if ran.exists() else 0


def wait_for_runs(environment, count):
    # The launcher reports once the program is created; its write may come a moment later.
    deadline = time.monotonic() + TIMEOUT
    while runs_of_the_program(environment) < count and time.monotonic() < deadline:
        time.sleep(0.2)
    check(runs_of_the_program(environment) == count,
          f"the program ran {runs_of_the_program(environment)} times, expected {count}")


def mounted_box(environment):
    rc, lines = environment.dump("HKU", "SandBox_DefaultBox")
    check(rc == 0, "HKEY_USERS\\SandBox_DefaultBox is not mounted")
    return lines


def check_begun(environment):
    lines = mounted_box(environment)
    check("K SYNC" in lines and "K SYNC\\PROC" in lines, f"no SYNC\\PROC in {lines}")
    check(not any("|StartupPath|" in l or "|StartupInfo|" in l for l in lines),
          f"start-up values left behind: {lines}")
    return lines


def check_stopped(environment):
    rc, _ = environment.dump("HKU", "SandBox_DefaultBox")
    check(rc == 2, "HKEY_USERS\\SandBox_DefaultBox is still there after Stop")
    check(not (environment.drive_c / "SandBox" / "DefaultBox" / "UpdateRegHive.hiv").exists(),
          "UpdateRegHive.hiv left behind")
    lines = environment.dump_file(r"C:\SandBox\DefaultBox\RegHive.hiv")
    check(not any(l == "K SYNC" or l.startswith("K SYNC\\") for l in lines),
          f"the saved hive holds SYNC: {lines}")
    for key in ("ROOT", "USER", "MACHINE", "CONFIG"):
        check("K " + key in lines, f"the saved hive lost {key}: {lines}")
    return lines


CARRIED = "V USER\\E2E|Carried|1|across stop"
PROGRAM = r"C:\E2E\box_program.exe"


def begin_with(session, dialog, answer, program=PROGRAM):
    """Begins the box that `answer` names and answers the open-file dialog with `program`, or
    cancels it when that is None. Returns the box list and the result message."""
    listing = session.begin(answer)
    session.expect("Please select the Application PATH")
    if program is None:
        dialog.cancel()
    else:
        dialog.choose(program)
    result, _ = session.expect(SUCCESS_BEGIN, FAILURE_BEGIN)
    return listing, result


def run(environment):
    dialog = Dialog(environment)
    hive_file = environment.drive_c / "SandBox" / "DefaultBox" / "RegHive.hiv"

    session = Session(environment, environment.drive_c / "Vantrel" / "Controller.exe")
    step("Begin by index")
    listing, result = begin_with(session, dialog, "1")
    check(ROW_OFF in listing, f"DefaultBox not listed OFF:\n{listing}")
    check(result == SUCCESS_BEGIN, "Begin by index failed")
    wait_for_runs(environment, 1)
    check_begun(environment)

    step("Begin by quoted name, in another letter case, on the box that is ON")
    listing, result = begin_with(session, dialog, '"defaultBOX"')
    check(ROW_ON in listing, f"DefaultBox not listed ON:\n{listing}")
    check(result == SUCCESS_BEGIN, "Begin by quoted name failed")
    wait_for_runs(environment, 2)
    check_begun(environment)

    step("Begin with the dialog cancelled")
    _, result = begin_with(session, dialog, "1", program=None)
    check(result == FAILURE_BEGIN, "a cancelled dialog did not fail the Begin")
    check_begun(environment)

    step("Stop keeps what was written into the mounted hive")
    environment.wine(environment.drive_c / "E2E" / "hive_tool.exe", "set", "HKU",
                     r"SandBox_DefaultBox\USER\E2E", "Carried", "sz", "across stop")
    listing, result = session.stop()
    check(ROW_ON in listing, f"DefaultBox not listed ON after the cancelled dialog:\n{listing}")
    check(result == SUCCESS_STOP, "Stop failed")
    check(CARRIED in check_stopped(environment), "the written value was not saved")
    saved = hive_file.read_bytes()

    step("Stop of a box that is OFF")
    listing, result = session.stop()
    check(ROW_OFF in listing, f"DefaultBox not listed OFF after Stop:\n{listing}")
    check(result == SUCCESS_STOP, "Stop of an OFF box failed")
    check(hive_file.read_bytes() == saved, "Stop of an OFF box changed RegHive.hiv")

    step("Begin after Stop brings the saved hive back")
    _, result = begin_with(session, dialog, "1")
    check(result == SUCCESS_BEGIN, "Begin after Stop failed")
    wait_for_runs(environment, 3)
    check(CARRIED in check_begun(environment), "the value did not come back with the next Begin")
    session.close()

    step("Begin without Launcher.exe, then Stop")
    session = Session(environment, environment.drive_c / "NoLauncher" / "Controller.exe")
    _, result = begin_with(session, dialog, "1")
    check(result == FAILURE_BEGIN, "Begin without Launcher.exe did not fail")
    check(runs_of_the_program(environment) == 3, "a program ran without Launcher.exe")
    check_begun(environment)
    listing, result = session.stop()
    check(ROW_ON in listing, f"DefaultBox not listed ON after the failed Begin:\n{listing}")
    check(result == SUCCESS_STOP, "the last Stop failed")
    check(CARRIED in check_stopped(environment), "the value was lost by the last Stop")
    session.close()


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    controller, launcher, hive_tool, box_program = map(Path, sys.argv[1:])
    prefix = os.environ.get("WINEPREFIX") or str(controller.parent.parent / "wineprefix-boxes")
    environment = Environment(prefix)
    # A server left by an interrupted run would hold its mounted hives.
    subprocess.run([environment.wineserver, "-k"], env=environment.env, stderr=subprocess.DEVNULL)
    try:
        # The first use creates the prefix and waits for its server to end; only then can one
        # server be kept running for the whole test.
        environment.wine(hive_tool, check_rc=False)
        subprocess.run([environment.wineserver, "-w"], env=environment.env, timeout=TIMEOUT)
        started = subprocess.run([environment.wineserver, "-p"], env=environment.env)
        check(started.returncode == 0, "could not start a persistent wineserver")
        environment.start_display()
        set_up_layout(environment, controller, launcher, hive_tool, box_program)
        run(environment)
    except (Failure, subprocess.TimeoutExpired) as error:
        print(f"FAIL: {error}", file=sys.stderr)
        return 1
    finally:
        environment.stop()
    print("begin_stop: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
