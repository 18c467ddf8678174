#!/usr/bin/python3
"""Started from a shell that leaves XDG_RUNTIME_DIR unset, with a standard
error nobody reads or one a person reads, the program comes up, ends with
status 0 once its main window is closed, and says nothing. It runs on a
private display under openbox, in a D-Bus session of its own, as on a
desktop.

    unread_stderr.py PROGRAM
"""

import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # leave the source tree as it is
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))

import display  # noqa: E402
from display import Child, Failure, wait_for  # noqa: E402

program = sys.argv[1]


def form1():
    for line in display.run("wmctrl", "-l", check=False).splitlines():
        if line.split(None, 3)[3:] == ["Form1"]:
            return line.split()[0]
    return None


def run_once(stderr):
    """Starts the program with this standard error, closes Form1 once it
    shows, and returns the exit status."""
    env = {k: v for k, v in os.environ.items() if k not in ("XDG_RUNTIME_DIR", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
    app = Child([program], env=env, stdout=subprocess.DEVNULL, stderr=stderr)
    try:
        wait_for("Form1 to show", lambda: form1() or not app.running())
        if not app.running():
            return app.process.returncode
        display.run("wmctrl", "-i", "-c", form1())
        try:
            return app.wait()
        except Failure:
            raise Failure("the program did not end after Form1 was closed") from None
    finally:
        app.stop()


def main():
    failures = 0

    # A pipe whose reader has gone: every write to it fails.
    read, write = os.pipe()
    os.close(read)
    status = run_once(write)
    os.close(write)
    if status != 0:
        print(f"FAIL: with standard error a pipe nobody reads: status {status}")
        failures += 1
    else:
        print("PASS: with standard error a pipe nobody reads: status 0")

    with tempfile.TemporaryFile("w+") as stderr:
        status = run_once(stderr)
        stderr.seek(0)
        said = stderr.read()
    if status != 0 or said:
        print(f"FAIL: status {status}, standard error:\n    " + "\n    ".join(said.splitlines()))
        failures += 1
    else:
        print("PASS: nothing on standard error, status 0")
    return 1 if failures else 0


with tempfile.TemporaryDirectory(prefix="handoff-unread-") as logs:
    try:
        with display.PrivateDisplay(logs, "openbox", bus=True) as screen:
            os.environ.update(screen.variables)
            status = main()
    except Failure as failure:
        print(f"FAIL: {failure}")
        status = 1
sys.exit(status)
