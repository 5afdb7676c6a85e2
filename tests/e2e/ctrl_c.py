#!/usr/bin/env python3
"""Ctrl+C on the real Controller.exe: under a virtual X server the controller runs in a tmux
terminal, gets Ctrl+C, and its quit box is answered Cancel (the program goes on) and then OK
(the program exits with code 0).

    ctrl_c.py path/to/Controller.exe

Needs Xvfb, tmux and xdotool.
"""

import os
import pathlib
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

# The test tree stays free of bytecode caches.
sys.dont_write_bytecode = True
from controller_texts import ASK_QUIT, CONTINUE, QUIT_BOX_CAPTION, WINE_RUN

CONTROLLER = None
START_TIMEOUT_S = 120  # a fresh Wine prefix is made on first use
STEP_TIMEOUT_S = 60
EXIT_NOTICE_LINE = "[NOTIFY] Exiting process...Please wait for a moment..."


def wait_for(what: str, probe, timeout_s: float = STEP_TIMEOUT_S):
    """Polls `probe` until it returns something true; fails the test after the time-out."""
    deadline = time.monotonic() + timeout_s
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout_s} s waiting for {what}")
        time.sleep(0.2)


def restart_wine_session():
    """Ends the prefix's wineserver, if one runs, and waits until it is gone."""
    server = shutil.which("wineserver") or "/usr/lib/wine/wineserver"
    for flag in ("-k", "-w"):
        subprocess.run([server, flag], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=STEP_TIMEOUT_S)


class VirtualDisplay:
    """An Xvfb server on a display number it picks itself."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp"], pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"
        return self

    def __exit__(self, *_):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


class Terminal:
    """A tmux server of our own running one command in one pane."""

    def __init__(self, command: str):
        self.socket = f"vsb-e2e-{os.getpid()}"
        self.tmux(["new-session", "-d", "-x", "200", "-y", "60", command])

    def tmux(self, args, **kwargs):
        return subprocess.run(["tmux", "-f", "/dev/null", "-L", self.socket, *args],
                              check=True, timeout=30, **kwargs)

    def screen(self) -> str:
        return self.tmux(["capture-pane", "-p", "-S", "-500"], stdout=subprocess.PIPE,
                         text=True).stdout

    def keys(self, *keys: str):
        self.tmux(["send-keys", *keys])

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], timeout=30,
                       stderr=subprocess.DEVNULL)


class CtrlC(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        for tool in ("Xvfb", "tmux", "xdotool"):
            self.assertIsNotNone(shutil.which(tool), f"{tool} is needed for this test")
        self.scratch = pathlib.Path(tempfile.mkdtemp(prefix="vsb-ctrl-c-"))
        self.exit_code_file = self.scratch / "exit_code"
        self.display = VirtualDisplay().__enter__()
        self.addCleanup(self.display.__exit__)
        self.addCleanup(shutil.rmtree, self.scratch, True)
        # A Wine session started without a display (an earlier piped test) keeps its windowless
        # desktop for every later program of that session: this test starts a session of its own.
        restart_wine_session()
        env = f"DISPLAY={self.display.name}"
        if "WINEPREFIX" in os.environ:
            env += f" WINEPREFIX={shlex.quote(os.environ['WINEPREFIX'])}"
        # The pane stays after the program ends so that its last words can still be read.
        command = (f"env {env} {shlex.quote(str(WINE_RUN))} {shlex.quote(CONTROLLER)}; "
                   f"echo $? > {shlex.quote(str(self.exit_code_file))}; sleep 600")
        self.terminal = Terminal(command)
        self.addCleanup(self.terminal.close)

    def xdotool(self, *args: str, check=True) -> str:
        done = subprocess.run(["xdotool", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, timeout=30, env={**os.environ,
                                                          "DISPLAY": self.display.name})
        if check and done.returncode != 0:
            raise AssertionError(f"xdotool {args} failed: {done.stderr}")
        return done.stdout

    def quit_box(self) -> str:
        found = self.xdotool("search", "--name", f"^{QUIT_BOX_CAPTION}$", check=False).split()
        return found[0] if found else ""

    def answer_quit_box(self, key: str):
        box = wait_for("the quit box", self.quit_box)
        # Without a window manager the keyboard goes where the focus is put.
        self.xdotool("windowfocus", "--sync", box)
        self.xdotool("key", key)
        wait_for("the quit box to close", lambda: not self.quit_box())

    def screen_count(self, text: str) -> int:
        return self.terminal.screen().count(text)

    def test_cancel_goes_on_and_ok_exits_with_code_0(self):
        wait_for("the command prompt",
                 lambda: "[NOTIFY] Please input command:" in self.terminal.screen(),
                 START_TIMEOUT_S)

        self.terminal.keys("C-c")
        wait_for("the quit notice", lambda: self.screen_count(ASK_QUIT) == 1)
        self.answer_quit_box("Escape")
        wait_for("the continue notice", lambda: self.screen_count(CONTINUE) == 1)
        self.assertFalse(self.exit_code_file.exists(), "the program ended after Cancel")

        # The command loop still reads lines.
        self.terminal.keys("7", "Enter")
        wait_for("the answer to 7", lambda: "[NOTIFY] Sorry!Not done yet!" in self.terminal.screen())

        # The handler registered itself again: a second Ctrl+C asks again.
        self.terminal.keys("C-c")
        wait_for("the second quit notice", lambda: self.screen_count(ASK_QUIT) == 2)
        self.answer_quit_box("Return")
        wait_for("the program to end", self.exit_code_file.exists)
        wait_for("the exit code", lambda: self.exit_code_file.read_text().strip())
        self.assertEqual(self.exit_code_file.read_text().strip(), "0")
        screen = self.terminal.screen()
        self.assertEqual(screen.count(EXIT_NOTICE_LINE), 1, screen)
        self.assertEqual(screen.count(CONTINUE), 1, screen)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    CONTROLLER = sys.argv.pop(1)
    unittest.main(verbosity=2)
