#!/usr/bin/env python3
"""Install and Remove of the real Controller.exe under Wine, driven through a pipe.

    install_remove.py CONTROLLER_EXE            Install, refusals, the layout, Remove
    install_remove.py --life-cycle CONTROLLER_EXE
                                                Install, Begin (open-file dialog answered with
                                                xdotool on a virtual X server), Stop, Remove

The controller and Launcher.exe are copied to C:\\vsb-e2e in the prefix, so that CloneAPI is
made there. Every run starts and ends with no product key, no C:\\SandBox and no C:\\vsb-e2e.
The prefix is WINEPREFIX (the test registration gives this test a prefix of its own: the layout
lives in HKEY_LOCAL_MACHINE and on drive C, which other tests must not see change).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_RUN = os.path.join(REPO, "scripts", "wine-run")
PREFIX = os.environ.get("WINEPREFIX") or os.path.join(REPO, "build", "wineprefix")
os.environ["WINEPREFIX"] = PREFIX
os.environ["WINEDEBUG"] = "-all"
os.environ["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d"

DRIVE_C = os.path.join(PREFIX, "drive_c")
APP_DIR = os.path.join(DRIVE_C, "vsb-e2e")
APP_EXE = "C:\\vsb-e2e\\Controller.exe"
RESTORE_ROOT = os.path.join(DRIVE_C, "SandBox")
BOX_DIR = os.path.join(RESTORE_ROOT, "DefaultBox")
HIVE_FILE = os.path.join(BOX_DIR, "RegHive.hiv")
CLONE_DIR = os.path.join(APP_DIR, "CloneAPI")
PRODUCT_KEY = "HKEY_LOCAL_MACHINE\\Software\\VantrelSandbox"

INSTALL_QUESTION = "\r\n[NOTIFY] Do you want to INSTALL SandBox into computer?(Y/N)\r\n"
INIT_FAILED = "SandBox initialize failed!\r\n"
SECOND_QUESTION = ("\r\n[NOTIFY] Do you STILL want to INSTALL SandBox into computer? SandBox may "
                   "not work well in this system.(Y/N)\r\n")
INSTALLED_OK = "\r\nInstallation complete successfully!\r\n\r\n"
INSTALL_FAILED = "\r\nInstallation failed! These parts of the layout are missing:\r\n"
ALREADY_INSTALLED = ("\r\n[NOTIFY] SandBox already installed on this computer! Please REMOVE it "
                     "before installation.\r\n\r\n")
REMOVE_QUESTION = "\r\n[NOTIFY] Do you want to REMOVE SandBox from computer?(Y/N)\r\n"
REMOVED_OK = "\r\nRemove succeed!\r\n\r\n"
NOT_INSTALLED = "\r\n[NOTIFY] SandBox not installed on this computer yet!\r\n\r\n"
NOT_DONE = "\r\n[NOTIFY] Sorry!Not done yet!\r\n"
PROMPT = "\r\n[NOTIFY] Please input command:\r\n"
BOX_PROMPT = ("\r\n[NOTIFY] Please input the INDEX(eg. 1) or NAME(eg. \"DefaultBox\") of "
              "SandBox:\r\n")
SELECT_PROGRAM = ("\r\n[NOTIFY] Please select the Application PATH. (Program will be run in "
                  "SandBox.)\r\n")
BEGIN_OK = "\r\n[NOTIFY] SandBox begin sucessfully!\r\n"
STOP_OK = "\r\n[NOTIFY] SandBox stop sucessfully!\r\n"

REGISTRY_SUBKEYS = ["ROOT", "USER", "MACHINE", "CONFIG"]
BOX_SUBKEYS = ["View", "Restore", "CleanUp", "Begin", "Stop", "File", "Limit", "Resource",
               "Software"]
LIBRARIES = ["kernel32.dll", "fltlib.dll", "shell32.dll", "advapi32.dll"]

failures = []


def check(condition, what, detail=""):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
        if detail:
            print("      " + detail.replace("\n", "\n      "), flush=True)
    return condition


def wine(*args, timeout=180, **kwargs):
    return subprocess.run([WINE_RUN, *args], stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=timeout, **kwargs)


def wineserver(flag):
    for candidate in ("wineserver", "/usr/lib/wine/wineserver64", "/usr/lib/wine/wineserver"):
        path = shutil.which(candidate)
        if path:
            subprocess.run([path, flag], timeout=120)
            return


def clean_state():
    # A stopped server forgets mounted hives and writes the registry out.
    wineserver("-k")
    wineserver("-w")
    wine("reg", "delete", PRODUCT_KEY, "/f")
    shutil.rmtree(RESTORE_ROOT, ignore_errors=True)
    shutil.rmtree(APP_DIR, ignore_errors=True)


def deploy(controller):
    os.makedirs(APP_DIR)
    shutil.copy2(controller, os.path.join(APP_DIR, "Controller.exe"))
    launcher = os.path.join(os.path.dirname(controller), "Launcher.exe")
    if os.path.exists(launcher):
        shutil.copy2(launcher, os.path.join(APP_DIR, "Launcher.exe"))


def session(lines, timeout=240):
    """Runs the controller with `lines` on a pipe; returns its output and exit code."""
    data = "".join(line + "\n" for line in lines).encode("ascii")
    run = subprocess.run([WINE_RUN, APP_EXE], input=data, capture_output=True, timeout=timeout)
    return printed(run.stdout), run.returncode


def printed(wire):
    """The text as printed: standard output is in text mode, so CR LF arrives as CR CR LF."""
    return wire.decode("gbk", errors="replace").replace("\r\n", "\n")


def flushed_registry():
    """HKEY_LOCAL_MACHINE as Wine keeps it on disk: {key path: (time, [value lines])}."""
    wineserver("-w")
    keys = {}
    current = None
    with open(os.path.join(PREFIX, "system.reg"), encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            match = re.match(r"^\[(.*)\] \d+$", line)
            if match:
                current = match.group(1).replace("\\\\", "\\").lower()
                keys[current] = [0, []]
            elif current and line.startswith("#time="):
                keys[current][0] = int(line[6:], 16)
            elif current and line.startswith('"'):
                keys[current][1].append(line)
    return keys


def key_exists(keys, path):
    """Wine writes a key without values only when it has no subkey: a descendant implies it."""
    path = path.lower()
    return path in keys or any(p.startswith(path + "\\") for p in keys)


def children(keys, parent):
    """Direct subkeys of `parent` (names in lower case), leaves ordered by their creation time.
    Only a leaf's time is its creation time: a key's time moves when a child is made."""
    prefix = parent.lower() + "\\"
    found = {}
    for path, (stamp, _) in keys.items():
        if path.startswith(prefix):
            rest = path[len(prefix):]
            name = rest.split("\\")[0]
            if "\\" not in rest:
                found[name] = stamp
            else:
                found.setdefault(name, 0)
    return [name for name, _ in sorted(found.items(), key=lambda item: (item[1], item[0]))]


def exported_value_bytes(key, name):
    """The data bytes of value `name` as `reg export` writes them (hex lists)."""
    with tempfile.TemporaryDirectory(dir=DRIVE_C) as scratch:
        target = os.path.join(scratch, "export.reg")
        wine("reg", "export", key, "C:\\" + os.path.relpath(target, DRIVE_C).replace("/", "\\"),
             "/y")
        if not os.path.exists(target):
            return None
        with open(target, "rb") as f:
            raw = f.read()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode()
    text = text.replace("\\\r\n", "").replace("\\\n", "")
    match = re.search(r'^"%s"=hex\(2\):([0-9a-fA-F, ]*)' % re.escape(name), text, re.M)
    if not match:
        return None
    return bytes(int(b, 16) for b in re.split(r"[,\s]+", match.group(1).strip()) if b)


def hive_file_keys(path):
    """Key paths (relative, lower case) and value lines of a hive file in Wine's text format."""
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", errors="replace")
    if not text.startswith("WINE REGISTRY Version 2"):
        return None, None
    keys, values = [], []
    for line in text.splitlines():
        match = re.match(r"^\[(.*)\] \d+$", line)
        if match:
            keys.append(match.group(1).replace("\\\\", "\\").lower())
        elif line.startswith('"') or line.startswith("@="):
            values.append(line)
    return keys, values


def test_install_that_cannot_stand(controller):
    clean_state()
    deploy(controller)
    # A file where the restore root belongs: no box directory and no hive file can be made.
    with open(RESTORE_ROOT, "w") as f:
        f.write("in the way")
    out, code = session(["4", "Y", "Y", "exit"])
    check(INSTALL_FAILED in out and "\tC:\\SandBox\r\n" in out and INSTALLED_OK not in out,
          "an install whose restore root cannot be made says so", out[-1500:])
    os.remove(RESTORE_ROOT)


def test_install(controller):
    clean_state()
    deploy(controller)
    # Wine's modules are not catalog-signed, so the self-check fails and asks again; the pause
    # reads nothing from a pipe, so "7" reaches the menu.
    out, code = session(["4", "Y", "Y", "7", "exit"])
    check(code == 0, "install session exits with 0", "exit code %r" % code)
    check(INSTALL_QUESTION in out and INIT_FAILED + SECOND_QUESTION in out,
          "both install questions are asked", out[-2000:])
    check(INSTALLED_OK in out, "install reports success", out[-2000:])
    check(NOT_DONE in out.split(INSTALLED_OK)[-1], "the line after the answers reaches the menu")

    keys = flushed_registry()
    product = "software\\vantrelsandbox"
    check(key_exists(keys, product), "product key exists")
    check(sorted(children(keys, product)) == ["config", "registry", "sandbox"],
          "product subkeys", repr(children(keys, product)))
    config_values = keys.get(product + "\\config", [0, []])[1]
    check(config_values == ['"RestorePath"=str(2):"C:\\\\SandBox"'],
          "RestorePath is the only value, REG_EXPAND_SZ C:\\SandBox", repr(config_values))
    data = exported_value_bytes(PRODUCT_KEY + "\\Config", "RestorePath")
    check(data == "C:\\SandBox\0".encode("utf-16-le"), "RestorePath holds 22 bytes",
          repr(data))
    check(children(keys, product + "\\registry") == [k.lower() for k in REGISTRY_SUBKEYS],
          "four Registry subkeys in order", repr(children(keys, product + "\\registry")))
    check(children(keys, product + "\\sandbox") == ["defaultbox"], "one box, DefaultBox")
    box = product + "\\sandbox\\defaultbox"
    check(children(keys, box) == [k.lower() for k in BOX_SUBKEYS], "nine box subkeys in order",
          repr(children(keys, box)))
    below = [p for p in keys if p.startswith(product + "\\")]
    check(all(not keys[p][1] for p in below if p != product + "\\config"),
          "no other value in the tree")

    check(os.path.isdir(os.path.join(BOX_DIR, "Drive")), "box directory with Drive")
    hive_keys, hive_values = (hive_file_keys(HIVE_FILE) if os.path.isfile(HIVE_FILE)
                              else (None, None))
    check(hive_keys is not None and sorted(k for k in hive_keys if k) ==
          sorted(k.lower() for k in REGISTRY_SUBKEYS) and not hive_values,
          "RegHive.hiv holds exactly the four empty keys", repr((hive_keys, hive_values)))
    system32 = os.path.join(DRIVE_C, "windows", "system32")
    for library in LIBRARIES:
        source = os.path.join(system32, library)
        clone = os.path.join(CLONE_DIR, "clone_" + library)
        if os.path.exists(source):
            with open(source, "rb") as a, open(clone, "rb") if os.path.exists(clone) else \
                    open(os.devnull, "rb") as b:
                check(a.read() == b.read(), "clone_%s equals the system's %s" % (library, library))
        else:
            check(not os.path.exists(clone), "no clone of the missing %s" % library)

    out, code = session(["4", "Y", "exit"])
    check(ALREADY_INSTALLED in out and "Self check" not in out,
          "a second install is refused before the self-check", out[-1500:])


def test_remove():
    out, code = session(["5", "Y", "exit"])
    check(REMOVE_QUESTION in out and REMOVED_OK in out, "remove reports success", out[-1500:])
    keys = flushed_registry()
    check(not key_exists(keys, "software\\vantrelsandbox") and key_exists(keys, "software"),
          "product key deleted, SOFTWARE kept")
    check(not os.path.exists(RESTORE_ROOT), "restore root deleted")
    check(not os.path.exists(CLONE_DIR), "clone directory deleted")
    check(os.path.isfile(os.path.join(APP_DIR, "Controller.exe")), "controller kept")

    out, code = session(["5", "Y", "4", "N", "exit"])
    check(NOT_INSTALLED in out, "remove when not installed is refused", out[-1500:])
    check(INIT_FAILED not in out and out.count(PROMPT) == 3,
          "install is offered again and a no changes nothing", out[-1500:])


class Session:
    """A controller whose output is read as it comes, for answers that depend on it."""

    def __init__(self, env):
        self.proc = subprocess.Popen([WINE_RUN, APP_EXE], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        self.wire = b""
        self.seen = 0
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            chunk = self.proc.stdout.read1(4096)
            if not chunk:
                return
            with self.lock:
                self.wire += chunk

    @property
    def out(self):
        with self.lock:
            return printed(self.wire)

    def expect(self, text, timeout=120):
        """Waits for `text` after what earlier expects consumed."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            at = self.out.find(text, self.seen)
            if at >= 0:
                self.seen = at + len(text)
                return True
            time.sleep(0.2)
        return False

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode("ascii"))
        self.proc.stdin.flush()


def answer_open_dialog(env, path, timeout=90):
    """Types `path` into Wine's open-file dialog and confirms it."""
    deadline = time.time() + timeout
    window = None
    while time.time() < deadline and not window:
        found = subprocess.run(["xdotool", "search", "--name", "^Open$"], env=env,
                               capture_output=True, text=True)
        window = found.stdout.split()[-1] if found.stdout.split() else None
        time.sleep(0.5)
    if not window:
        return False
    time.sleep(1.0)  # the dialog fills its list before it takes keys
    for command in (["windowfocus", "--sync", window], ["key", "ctrl+a"],
                    ["type", "--delay", "30", path], ["key", "Return"]):
        subprocess.run(["xdotool", *command], env=env, timeout=30)
    return True


def test_life_cycle(controller):
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("SKIP  %s not found" % tool)
            return 77
    if not os.path.exists(os.path.join(os.path.dirname(controller), "Launcher.exe")):
        print("SKIP  Launcher.exe not built")
        return 77
    clean_state()
    deploy(controller)
    # Xvfb picks a free display itself: other tests run their own servers beside this one.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        display = ":" + f.readline().strip()
    env = dict(os.environ, DISPLAY=display)
    # A program that ends by itself: nothing is left running in the box.
    program = "C:\\windows\\system32\\hostname.exe"
    try:
        s = Session(env)
        check(s.expect(PROMPT), "menu is shown")
        for line in ("4", "Y"):
            s.send(line)
        if s.expect(SECOND_QUESTION, timeout=60):
            s.send("Y")
        check(s.expect(INSTALLED_OK), "installed", s.out[-1500:])
        s.expect(PROMPT)
        s.send("1")
        check(s.expect(BOX_PROMPT), "begin lists the boxes", s.out[-1500:])
        s.send("1")
        check(s.expect(SELECT_PROGRAM), "begin asks for the program", s.out[-1500:])
        check(answer_open_dialog(env, program), "open-file dialog answered")
        check(s.expect(BEGIN_OK, timeout=60), "box begun, launcher reported success",
              s.out[-1500:])
        s.expect(PROMPT)
        s.send("2")
        check(s.expect(BOX_PROMPT), "stop lists the boxes", s.out[-1500:])
        check("[ON]" in s.out[s.out.rfind("[INDEX]"):], "DefaultBox is ON")
        s.send("1")
        check(s.expect(STOP_OK), "box stopped", s.out[-1500:])
        s.expect(PROMPT)
        s.send("5")
        s.send("Y")
        check(s.expect(REMOVED_OK), "removed", s.out[-1500:])
        s.expect(PROMPT)
        s.send("exit")
        s.proc.stdin.close()
        check(s.proc.wait(timeout=120) == 0, "controller exits with 0")
        check(not os.path.exists(RESTORE_ROOT) and not os.path.exists(CLONE_DIR),
              "restore root and clone directory deleted after the stop")
        check(not key_exists(flushed_registry(), "software\\vantrelsandbox"), "product key deleted")
    finally:
        if "s" in locals() and s.proc.poll() is None:
            s.proc.kill()
        xvfb.terminate()
        xvfb.wait()
    return 0


def main():
    args = sys.argv[1:]
    life_cycle = "--life-cycle" in args
    args = [a for a in args if a != "--life-cycle"]
    if len(args) != 1:
        print(__doc__)
        return 2
    controller = os.path.abspath(args[0])
    try:
        if life_cycle:
            if test_life_cycle(controller) == 77:
                return 77
        else:
            test_install_that_cannot_stand(controller)
            test_install(controller)
            test_remove()
    finally:
        clean_state()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
