#!/usr/bin/python3
"""handoff on Wayland: which display it takes, and natively under weston.

    wayland.py --program build/bin/handoff

In a session of its own it starts Xvfb and, on it, weston with its X11
backend: a Wayland compositor that takes the X server's pointer and keys.
What the program says to the compositor is read from libwayland's protocol
log (WAYLAND_DEBUG), what the compositor gives it (the keyboard) too.
"""

import argparse
import os
import re
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import display  # noqa: E402
import harness  # noqa: E402
from harness import Child, Failure, wait_for  # noqa: E402

PROGRAM = None
SOCKET = "wayland-handoff"
OUTPUT = (1280, 1000)


def logged(pattern, line):
    """Searches a line of the protocol log for a pattern written with
    libwayland 1.21's object names (wl_surface@15): 1.23 writes them
    wl_surface#15 and may put the queue's name after the time
    ("[  123.456] {Default Queue} wl_pointer#9.leave(...)")."""
    pattern = pattern.replace("@", "[@#]").replace(r"\] ", r"\] (?:\{[^}]*\} )?")
    return re.search(pattern, line)


class Protocol:
    """The program's side of the Wayland protocol, as libwayland logs it."""

    def __init__(self, path):
        self.path = path

    def lines(self):
        with open(self.path, errors="replace") as f:
            return f.read().splitlines()

    def toplevels(self):
        """title -> (toplevel id, surface id, parent toplevel id or None),
        for every window the program has made."""
        surfaces, toplevels, found = {}, {}, {}
        for line in self.lines():
            if m := logged(r"get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\)", line):
                surfaces[m[1]] = m[2]
            elif m := logged(r"xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\)", line):
                toplevels[m[2]] = {"surface": surfaces.get(m[1]), "parent": None}
            elif m := logged(r"xdg_toplevel@(\d+)\.set_parent\((?:xdg_toplevel@(\d+)|nil)\)", line):
                if m[1] in toplevels:
                    toplevels[m[1]]["parent"] = m[2]
            elif m := logged(r'xdg_toplevel@(\d+)\.set_title\("(.*)"\)', line):
                if m[1] in toplevels:
                    found[m[2]] = (m[1], toplevels[m[1]]["surface"], toplevels[m[1]]["parent"])
        return found

    def keyboard(self):
        """The surface that has the keyboard now, or None."""
        focus = None
        for line in self.lines():
            if m := logged(r"wl_keyboard@\d+\.enter\(\d+, wl_surface@(\d+)", line):
                focus = m[1]
            elif logged(r"wl_keyboard@\d+\.leave\(", line):
                focus = None
        return focus

    def pointer_events(self):
        return [line for line in self.lines() if logged(r"\] wl_pointer@\d+\.(enter|leave|motion)\(", line)]


class Run:
    """One run of the program, its protocol logged."""

    def __init__(self, test, env):
        self.log = os.path.join(os.environ[harness.INNER_MARK], f"handoff-{time.monotonic_ns()}.log")
        self._file = open(self.log, "w")
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        # Qt's Wayland plugin leaves some of its protocol objects behind at
        # exit, even when only the main window has opened and closed; a
        # sanitizer build would count them as the program's leaks.
        base["ASAN_OPTIONS"] = "detect_leaks=0"
        self.child = Child([PROGRAM], env={**base, "WAYLAND_DEBUG": "client", **env},
                           stdout=subprocess.DEVNULL, stderr=self._file)
        self.protocol = Protocol(self.log)
        test.addCleanup(self.stop)

    def stop(self):
        self.child.stop()
        self._file.close()

    def toplevel(self, title):
        return wait_for(f"a Wayland window titled {title!r}", lambda: self.protocol.toplevels().get(title))

    def has_keyboard(self, title):
        _, surface, _ = self.toplevel(title)
        wait_for(f"{title} to have the keyboard", lambda: self.protocol.keyboard() == surface)


def x_windows():
    return harness.run("xwininfo", "-root", "-tree", check=False)


class Platform(unittest.TestCase):
    """With an X display and a Wayland one, the program takes X unless the
    user chose otherwise; with Wayland alone, Wayland."""

    CASES = [
        # what the environment holds, where Form1 must show
        ({"DISPLAY": "x", "WAYLAND_DISPLAY": SOCKET}, "x11"),
        ({"DISPLAY": "x", "WAYLAND_DISPLAY": SOCKET, "QT_QPA_PLATFORM": "wayland"}, "wayland"),
        ({"WAYLAND_DISPLAY": SOCKET}, "wayland"),
    ]

    def test_display_taken(self):
        for env, expected in self.CASES:
            with self.subTest(env=sorted(env), expected=expected):
                env = {k: os.environ["DISPLAY"] if k == "DISPLAY" else v for k, v in env.items()}
                run = Run(self, env)
                if expected == "x11":
                    wait_for("Form1 on the X display", lambda: '"Form1"' in x_windows())
                    self.assertNotIn("Form1", run.protocol.toplevels())
                else:
                    run.toplevel("Form1")
                    self.assertNotIn('"Form1"', x_windows())
                run.stop()


class Native(unittest.TestCase):
    """Natively on Wayland each modal window belongs to the window it
    blocks, so the compositor keeps it above that one, and a click on the
    window beneath leaves it the keyboard; each has the keyboard while it
    is open, and the window beneath gets it back once it closes."""

    def click_beneath(self, run, modal, beneath):
        """Clicks the window beneath where the modal one does not cover it,
        then checks that the modal one still covers it where they overlap
        and still has the keyboard."""
        top, below = rect(run, modal), rect(run, beneath)
        x, y, w, h = below
        free = [(px, py) for px, py in ((x + 20, y + 40), (x + w - 20, y + 40), (x + 20, y + h - 20),
                                        (x + w - 20, y + h - 20)) if not inside((px, py), top)]
        self.assertTrue(free, f"{modal} at {top} covers all of {beneath} at {below}")
        harness.run("xdotool", "mousemove", str(free[0][0]), str(free[0][1]), "click", "1")
        both = overlap(top, below)
        self.assertTrue(both, f"{modal} at {top} and {beneath} at {below} do not overlap")
        cx, cy = both[0] + both[2] // 2, both[1] + both[3] // 2
        _, surface, _ = run.toplevel(modal)
        self.assertIsNotNone(pointer_on(run, surface, cx, cy, settle=2.0),
                             f"{modal} is above {beneath} after a click on {beneath}")
        run.has_keyboard(modal)

    def test_road(self):
        run = Run(self, {"WAYLAND_DISPLAY": SOCKET})
        run.has_keyboard("Form1")
        for title, beneath in (("Form2", "Form1"), ("Form3", "Form2")):
            harness.run("xdotool", "key", "space")
            _, _, parent = run.toplevel(title)
            self.assertEqual(parent, run.toplevel(beneath)[0], f"{title}'s parent")
            run.has_keyboard(title)
            self.click_beneath(run, title, beneath)
        harness.run("xdotool", "key", "space")  # Yuo Change Myself

        for title, beneath in (("Form3", "Form2"), ("Form2", "Form1")):
            close(run, title)
            run.has_keyboard(beneath)
        close(run, "Form1")
        self.assertEqual(run.child.wait(), 0, "exit status after Form1 was closed")


def inside(point, area):
    x, y, w, h = area
    return x <= point[0] < x + w and y <= point[1] < y + h


def overlap(a, b):
    left, top = max(a[0], b[0]), max(a[1], b[1])
    right, bottom = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (left, top, right - left, bottom - top) if right > left and bottom > top else None


def rect(run, title):
    return (*locate(run, title), *window_size(run, title))


def window_size(run, title):
    """The window's size with its decoration, as the program last told the compositor."""
    _, surface, _ = run.toplevel(title)
    size = None
    xdg = None
    for line in run.protocol.lines():
        if m := logged(r"get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\)", line):
            if m[2] == surface:
                xdg = m[1]
        elif xdg and (m := logged(rf"xdg_surface@{xdg}\.set_window_geometry\(-?\d+, -?\d+, (\d+), (\d+)\)", line)):
            size = (int(m[1]), int(m[2]))
    if not size:
        raise Failure(f"{title} told the compositor no size")
    return size


def pointer_state(run):
    """The program's surface that the pointer is on, and where on it; None
    while it is on none of them."""
    on, local = None, None
    for line in run.protocol.pointer_events():
        if m := logged(r"wl_pointer@\d+\.enter\(\d+, wl_surface@(\d+), (-?[\d.]+), (-?[\d.]+)\)", line):
            on, local = m[1], (float(m[2]), float(m[3]))
        elif logged(r"wl_pointer@\d+\.leave\(", line):
            on, local = None, None
        elif m := logged(r"wl_pointer@\d+\.motion\(\d+, (-?[\d.]+), (-?[\d.]+)\)", line):
            local = (float(m[1]), float(m[2]))
    return on, local


def pointer_off(run):
    """Moves the pointer to a corner that is nobody's and waits until the
    program has heard that it left."""
    harness.run("xdotool", "mousemove", "0", str(OUTPUT[1] - 1))
    wait_for("the pointer to leave the program's windows", lambda: pointer_state(run)[0] is None)


def pointer_on(run, surface, x, y, settle=0.05):
    """From off the program's windows, moves the pointer to x, y on the
    screen; returns where on the surface it landed, if the compositor says
    it is on that surface within the time given."""
    pointer_off(run)
    harness.run("xdotool", "mousemove", str(x), str(y))
    deadline = time.monotonic() + settle
    while pointer_state(run)[0] is None and time.monotonic() < deadline:
        time.sleep(0.005)
    on, local = pointer_state(run)
    return local if on == surface else None


def locate(run, title):
    """Where the compositor has put the window: its top left on the screen.
    The program cannot know; the pointer is moved over the screen until the
    compositor says it is on the window, and where on it."""
    _, surface, _ = run.toplevel(title)
    width, height = OUTPUT
    step = 80  # every window is larger
    for y in range(step // 2, height, step):
        for x in range(step // 2, width, step):
            local = pointer_on(run, surface, x, y)
            if local:
                left, top = round(x - local[0]), round(y - local[1])
                # A late answer from an earlier move would give another place.
                if pointer_on(run, surface, x, y, settle=2.0) == (x - left, y - top):
                    return left, top
    raise Failure(f"the pointer found {title} nowhere on the screen")


def close(run, title):
    """Clicks the close button of the window's decoration, at its top right."""
    left, top = locate(run, title)
    width, _ = window_size(run, title)
    toplevel, _, _ = run.toplevel(title)
    harness.run("xdotool", "mousemove", str(left + width - 15), str(top + 14), "click", "1")
    wait_for(f"{title} to go", lambda: any(logged(rf"xdg_toplevel@{toplevel}\.destroy\(\)", line)
                                                      for line in run.protocol.lines())
             or not run.child.running())


def start_x_server():
    xvfb = display.XServer(os.environ[harness.INNER_MARK])
    os.environ.update(xvfb.variables)
    return xvfb


def start_weston():
    """weston on the session's X server, its socket in the session's runtime directory."""
    width, height = OUTPUT
    weston = Child(["weston", "--backend=x11-backend.so", f"--width={width}", f"--height={height}",
                    "--use-pixman", f"--socket={SOCKET}", "--no-config", "--idle-time=0"],
                   stdout=subprocess.DEVNULL,
                   stderr=open(os.path.join(os.environ[harness.INNER_MARK], "weston.log"), "w"))
    socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], SOCKET)
    wait_for("weston's socket", lambda: os.path.exists(socket) or not weston.running())
    if not weston.running():
        raise Failure("weston did not start")
    # Its output window, with the keyboard on it.
    window = wait_for("weston's output window", lambda: re.findall(
        r"^\s*(0x[0-9a-f]+) \"Weston Compositor", harness.run("xwininfo", "-root", "-children"), re.M))
    harness.run("xdotool", "windowfocus", window[0])
    return weston


def main():
    global PROGRAM
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("tests", nargs="*")
    args = parser.parse_args()
    PROGRAM = os.path.abspath(args.program)
    if not os.environ.get(harness.INNER_MARK):
        return harness.in_private_session(
            [sys.executable, os.path.abspath(__file__), "--program", PROGRAM, *args.tests])
    children = []
    try:
        children.append(start_x_server())
        children.append(start_weston())
        loader = unittest.TestLoader()
        module = sys.modules[__name__]
        suite = loader.loadTestsFromNames(args.tests, module) if args.tests else loader.loadTestsFromModule(module)
        result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
        return 0 if result.wasSuccessful() else 1
    finally:
        for child in reversed(children):
            child.stop()


if __name__ == "__main__":
    sys.exit(main())
