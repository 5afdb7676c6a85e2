#!/usr/bin/env python3
"""Drives the real Controller.exe under Wine through piped standard input and output and checks
every byte it prints: banner, menu, prompt, the answers to commands, the exit.

    console_session.py path/to/Controller.exe
"""

import os
import select
import subprocess
import sys
import time
import unittest

# The test tree stays free of bytecode caches.
sys.dont_write_bytecode = True
from controller_texts import (BAD_COMMAND, BANNER, EXIT_NOTICE, MENU, NOT_DONE, PROMPT,
                              WINE_RUN, on_the_wire, wine_environment)

CONTROLLER = None
SESSION_TIMEOUT_S = 120

START = BANNER + MENU + PROMPT


def run_session(stdin: bytes):
    """Runs one controller with `stdin` as its whole input; returns (exit code, stdout)."""
    # Without a display no window can open, so nothing can wait for a user by mistake.
    env = wine_environment()
    env.pop("DISPLAY", None)
    done = subprocess.run([str(WINE_RUN), CONTROLLER], input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=SESSION_TIMEOUT_S, env=env)
    return done.returncode, done.stdout


def read_exactly(stream, expected: bytes, timeout_s: float) -> bytes:
    """Reads from `stream` until len(expected) bytes arrived or the time is up."""
    got = b""
    deadline = time.monotonic() + timeout_s
    while len(got) < len(expected):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            break
        chunk = os.read(stream.fileno(), len(expected) - len(got))
        if not chunk:
            break
        got += chunk
    return got


def lines(*commands: str, newline: str = "\n") -> bytes:
    return "".join(c + newline for c in commands).encode("ascii")


class ConsoleSession(unittest.TestCase):
    maxDiff = None

    def assertSession(self, stdin: bytes, expected_text: str):
        code, out = run_session(stdin)
        self.assertEqual(out, on_the_wire(expected_text))
        self.assertEqual(code, 0)

    def test_exit_words_end_the_program_at_once(self):
        for word in ("exit", "EXIT", "Exit"):
            with self.subTest(word=word):
                # The line after the exit is never read.
                self.assertSession(lines(word, "3"), START + EXIT_NOTICE)

    def test_end_of_input_runs_the_exit_sequence(self):
        cases = [
            (b"", START + EXIT_NOTICE),
            # A last line without LF is still a line.
            (b"quit", START + BAD_COMMAND + PROMPT + EXIT_NOTICE),
            (b"exit", START + EXIT_NOTICE),
        ]
        for stdin, expected in cases:
            with self.subTest(stdin=stdin):
                self.assertSession(stdin, expected)

    def test_commands_not_done_answer_and_show_the_menu_again(self):
        commands = ["3", "Control", "6", "Config", "7", "Help", "hELP", "CONTROL"]
        expected = START + (NOT_DONE + MENU + PROMPT) * len(commands) + EXIT_NOTICE
        self.assertSession(lines(*commands, "exit"), expected)

    def test_bad_commands_repeat_only_the_prompt(self):
        commands = [" 1", "01", "0", "8", "quit", "", "exit ", "3 ", "\t7"]
        expected = START + (BAD_COMMAND + PROMPT) * len(commands) + EXIT_NOTICE
        self.assertSession(lines(*commands, "exit"), expected)

    def test_menu_returns_after_a_command_that_follows_bad_ones(self):
        expected = (START + BAD_COMMAND + PROMPT + BAD_COMMAND + PROMPT + NOT_DONE + MENU +
                    PROMPT + BAD_COMMAND + PROMPT + EXIT_NOTICE)
        self.assertSession(lines("x", "y", "Config", "z", "exit"), expected)

    def test_each_answer_arrives_while_the_input_is_still_open(self):
        # A program that drives the controller waits for the prompt before it writes a line.
        env = wine_environment()
        env.pop("DISPLAY", None)
        with subprocess.Popen([str(WINE_RUN), CONTROLLER], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env) as proc:
            try:
                for line, answer in [(None, START), (b"7\n", NOT_DONE + MENU + PROMPT),
                                     (b"bad\n", BAD_COMMAND + PROMPT)]:
                    if line:
                        proc.stdin.write(line)
                        proc.stdin.flush()
                    expected = on_the_wire(answer)
                    self.assertEqual(read_exactly(proc.stdout, expected, SESSION_TIMEOUT_S),
                                     expected)
                proc.stdin.write(b"exit\n")
                proc.stdin.close()
                self.assertEqual(proc.stdout.read(), on_the_wire(EXIT_NOTICE))
                self.assertEqual(proc.wait(timeout=SESSION_TIMEOUT_S), 0)
            finally:
                if proc.poll() is None:
                    proc.kill()

    def test_cr_lf_input_is_read_as_lines(self):
        expected = START + NOT_DONE + MENU + PROMPT + EXIT_NOTICE
        self.assertSession(lines("6", "exit", newline="\r\n"), expected)

    def test_long_line_is_one_bad_command(self):
        # The tails would be commands of their own if the rest of the line were read as a line.
        cases = {
            "300 characters": "x" * 300,
            "tail 3 after 255": "x" * 255 + "3",
            "tail exit after 255": "x" * 255 + "exit",
            "tail exit after two chunks": "x" * 510 + "exit",
        }
        for name, line in cases.items():
            with self.subTest(name):
                expected = START + BAD_COMMAND + PROMPT + NOT_DONE + MENU + PROMPT + EXIT_NOTICE
                self.assertSession(lines(line, "7", "exit"), expected)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    CONTROLLER = sys.argv.pop(1)
    unittest.main(verbosity=2)
