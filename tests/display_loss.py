#!/usr/bin/python3
"""When the X server goes away under it, the program ends by itself with a
clear line on stderr and a non-zero status: no hang, no core dump.

    display_loss.py PROGRAM
"""

import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # leave the source tree as it is
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))

import display  # noqa: E402
from display import Child, Failure, wait_for  # noqa: E402


def check(program, work):
    xvfb = display.XServer(work, screens=[(1280, 800)])
    app = None
    try:
        env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
        env.update(xvfb.variables, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=work)
        stderr_path = os.path.join(work, "stderr")
        with open(stderr_path, "w") as stderr:
            app = Child([program], env=env, stdout=subprocess.DEVNULL, stderr=stderr)
        try:
            wait_for("the main window to show", lambda: '"Form1"' in display.run(
                "xwininfo", "-root", "-tree", env=env, check=False) or not app.running(), timeout=10)
        except Failure:
            return "the main window never showed"
        if not app.running():
            return f"the program ended with {app.process.returncode} before its display went"

        xvfb.kill()
        try:
            status = app.wait(10)
        except Failure:
            return "the program hung after losing its display"
        with open(stderr_path) as f:
            said = f.read()
        lines = [line for line in said.splitlines() if line]
        # A negative status is a signal's: a crash, not an ending.
        if status <= 0 or status > 128 or len(lines) != 1:
            return f"status {status}, stderr:\n    " + "\n    ".join(said.splitlines())
        print(f"PASS: status {status}: {lines[0]}")
        return None
    finally:
        if app is not None:
            app.stop()
        xvfb.stop()


def main():
    with tempfile.TemporaryDirectory(prefix="handoff-display-loss-") as work:
        os.chmod(work, 0o700)
        fault = check(sys.argv[1], work)
    if fault:
        print(f"FAIL: {fault}")
        return 1
    print("1 passed, 0 failed")
    return 0


sys.exit(main())
