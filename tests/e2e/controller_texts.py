"""Fixed console texts of Controller.exe and how to start it under Wine, for the e2e tests."""

import os
import pathlib

REPO = pathlib.Path(__file__).resolve().parents[2]
WINE_RUN = REPO / "scripts" / "wine-run"

BANNER = (
    "\r\n\r\n"
    "\t\tVantrel-SandBox Controller  (Console Version)\r\n"
    "\r\n\r\n"
    "\t\t\tLet us create a virtual world!\r\n"
)
MENU = (
    "\r\n\t[NOTICE] YOU CAN PRESS [Ctrl]+[C] TO QUIT AT ANY TIME!\r\n"
    "\r\n[Command]    [Description]\r\n\r\n"
    "    1        Begin (Run program in SandBox)\r\n"
    "    2        Stop (Terminate program running in SandBox)\r\n"
    "    3        Control (Control SandBox)\r\n"
    "    4        Install (Install SandBox into computer)\r\n"
    "    5        Remove (Remove SandBox from computer)\r\n"
    "    6        Config (Change settings of SandBox)\r\n"
    "    7        Help (Show detail help information)\r\n"
    "   exit      Exit (Quit SandBox)\r\n"
)
PROMPT = "\r\n[NOTIFY] Please input command:\r\n"
NOT_DONE = "\r\n[NOTIFY] Sorry!Not done yet!\r\n"
BAD_COMMAND = "\r\n[NOTIFY] Bad command.\r\n"
EXIT_NOTICE = "\r\n\t\t[NOTIFY] Exiting process...Please wait for a moment...\r\n"
ASK_QUIT = "[NOTIFY] Ask if user want to quit."
CONTINUE = "[NOTIFY] Continue running."
QUIT_BOX_CAPTION = "Vantrel-SandBox Quit confirm"


def on_the_wire(text: str) -> bytes:
    """The bytes that reach a pipe for `text`: standard output is in the C runtime's text mode,
    which sends every LF as CR LF, so a printed "\\r\\n" arrives as "\\r\\r\\n"."""
    return text.replace("\n", "\r\n").encode("ascii")


def wine_environment(**extra: str) -> dict:
    env = dict(os.environ)
    env.update(extra)
    return env
