#!/usr/bin/python3
"""Started from a shell that leaves XDG_RUNTIME_DIR unset, with a standard
error nobody reads or one a person reads, the program comes up, ends with
status 0 once its main window is closed, and says nothing.

    unread_stderr.py PROGRAM
"""

import os
import subprocess
import sys
import tempfile
import time

program = sys.argv[1]
children = []


def start(command, **kwargs):
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, start_new_session=True, **kwargs)
    children.append(child)
    return child


def wait_for(what, probe, timeout=15):
    deadline = time.monotonic() + timeout
    while not probe():
        if time.monotonic() > deadline:
            raise SystemExit(f"FAIL: timed out waiting for {what}")
        time.sleep(0.05)


def x(*command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=15).stdout


def form1():
    for line in x("wmctrl", "-l").splitlines():
        if line.split(None, 3)[3:] == ["Form1"]:
            return line.split()[0]
    return None


def run_once(stderr):
    """Starts the program with this standard error, closes Form1 once it
    shows, and returns the exit status."""
    env = {k: v for k, v in os.environ.items() if k not in ("XDG_RUNTIME_DIR", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
    app = start([program], env=env, stdout=subprocess.DEVNULL, stderr=stderr)
    wait_for("Form1 to show", lambda: form1() or app.poll() is not None)
    if app.poll() is not None:
        return app.returncode
    x("wmctrl", "-i", "-c", form1())
    try:
        return app.wait(15)
    except subprocess.TimeoutExpired:
        raise SystemExit("FAIL: the program did not end after Form1 was closed")


def main():
    read, write = os.pipe()
    xvfb = start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                 stderr=subprocess.DEVNULL, pass_fds=(write,))
    os.close(write)
    with os.fdopen(read) as pipe:
        number = pipe.readline().strip()
    if not number:
        raise SystemExit(f"FAIL: Xvfb did not start (status {xvfb.poll()})")
    os.environ["DISPLAY"] = ":" + number
    start(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("openbox", lambda: subprocess.run(["wmctrl", "-m"], stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL).returncode == 0)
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


try:
    status = main()
finally:
    for child in reversed(children):
        if child.poll() is None:
            child.kill()
            child.wait(5)
sys.exit(status)
