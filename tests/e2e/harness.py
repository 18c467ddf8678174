"""A private desktop for driving handoff as a person would.

Everything here talks to the program through the X server (pointer, keys,
the window manager's close) and reads it back through the X server and the
accessibility bus. Every child process is started in a process group of its
own and stopped by that group's id; every wait has a timeout.
"""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

# Set in the environment of the process that runs inside the session's own
# D-Bus session bus, so that it does not wrap itself a second time.
INNER_MARK = "HANDOFF_E2E_SESSION"

# Long enough for a slow CI machine, short enough that a hang ends soon.
WAIT = 15.0


class Failure(AssertionError):
    pass


def wait_for(what, probe, timeout=WAIT, interval=0.02):
    """Polls probe until it returns something true and returns that; fails
    with a message naming what was awaited and the last value seen."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = probe()
        if last:
            return last
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what} (last seen: {last!r})")
        time.sleep(interval)
        interval = min(interval * 1.5, 0.2)


def run(*command, timeout=WAIT, check=True):
    """Runs a short X tool and returns its standard output."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=timeout, start_new_session=True)
    if check and done.returncode != 0:
        raise Failure(f"{' '.join(command)} failed with {done.returncode}: {done.stderr.strip()}")
    return done.stdout


class Child:
    """A process in a group of its own, stopped by that group's id."""

    def __init__(self, command, env=None, stdout=None, stderr=None, pass_fds=()):
        self.command = command
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                                        stderr=stderr, start_new_session=True, pass_fds=pass_fds)
        self.pid = self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout=WAIT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{self.command[0]} (pid {self.pid}) did not end within {timeout:.0f} s") from None

    def stop(self):
        """Ends the whole group: politely, then by force."""
        for sig, grace in ((signal.SIGTERM, 3.0), (signal.SIGKILL, 3.0)):
            try:
                os.killpg(self.pid, sig)
            except ProcessLookupError:
                break
            try:
                self.process.wait(grace)
                break
            except subprocess.TimeoutExpired:
                continue
        # The leader may have gone before the rest of its group.
        try:
            os.killpg(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        if self.process.poll() is None:
            self.process.wait(3.0)


def _stop_on_signal(number, frame):
    raise SystemExit(128 + number)


def runner_arguments(parser):
    """Parses a runner's command line: --program (made absolute, and checked)
    and the tests to run, besides what the runner added to the parser.
    SIGTERM and SIGHUP become an exit, so that every cleanup runs."""
    parser.add_argument("--program", required=True)
    parser.add_argument("tests", nargs="*")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    if not os.access(args.program, os.X_OK):
        parser.error(f"{args.program} is not an executable")
    signal.signal(signal.SIGTERM, _stop_on_signal)
    signal.signal(signal.SIGHUP, _stop_on_signal)
    return args


def run_suite(suite, desktop):
    """Runs the tests; where any fails, the desktop's logs follow them."""
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    if not result.wasSuccessful():
        desktop.print_logs()
    return 0 if result.wasSuccessful() else 1


def in_private_session(argv, timeout):
    """Runs argv again inside a D-Bus session bus of its own, with a
    temporary HOME and XDG_RUNTIME_DIR, and returns its exit status."""
    home = tempfile.mkdtemp(prefix="handoff-e2e-")
    try:
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                     "XAUTHORITY", "SESSION_MANAGER", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
                     "QT_ACCESSIBILITY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"):
            env.pop(name, None)
        env.update({"HOME": home, "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache"), "XDG_DATA_HOME": os.path.join(home, ".local/share"),
                    "XDG_CONFIG_DIRS": "/etc/xdg", INNER_MARK: home})
        # The session's standard error (the bus daemon's notices among it)
        # is shown only when the run fails.
        log_path = os.path.join(home, "session.log")
        with open(log_path, "w") as log:
            child = Child(["dbus-run-session", "--", *argv], env=env, stderr=log)
            status = None
            try:
                status = child.wait(timeout)
            finally:
                child.stop()
                if status != 0:
                    with open(log_path) as f:
                        sys.stderr.write(f.read())
            return status
    finally:
        shutil.rmtree(home, ignore_errors=True)


# How each window manager the suite runs under is started on the display.
WINDOW_MANAGERS = {
    # Debian's own configuration: click to focus, Alt+F4 closes.
    "openbox": ["openbox", "--sm-disable"],
    "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"],
    "mutter": ["mutter", "--x11", "--sm-disable"],
    # GNOME's compositor on Wayland; it starts an Xwayland of its own and
    # runs the command after "--" with that display.
    "mutter-wayland": ["mutter", "--wayland", "--headless", "--virtual-monitor", "1280x1024", "--sm-disable"],
    "kwin": ["kwin_x11"],
    "fluxbox": ["fluxbox"],
    "icewm": ["icewm"],
}


# Those that say which frame they will put around a window before it is
# mapped, when asked; the others are known only once they have framed it.
ANSWER_FRAME_REQUEST = {"openbox", "xfwm4", "mutter", "mutter-wayland", "icewm"}


class Desktop:
    """Xvfb (or a Wayland compositor's Xwayland), the accessibility bus and
    a window manager, for the life of one session."""

    def __init__(self, window_manager="openbox", width=2048, height=1536):
        self.home = os.environ.get(INNER_MARK)
        if not self.home or "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
            raise RuntimeError("a Desktop lives inside in_private_session")
        if window_manager not in WINDOW_MANAGERS:
            raise RuntimeError(f"no window manager {window_manager!r}: one of {sorted(WINDOW_MANAGERS)}")
        self.window_manager = window_manager
        self.wayland = window_manager == "mutter-wayland"
        self.size = (1280, 1024) if self.wayland else (width, height)
        self.children = []
        self.wm_child = None
        self.logs = os.path.join(self.home, "logs")
        os.makedirs(self.logs, exist_ok=True)
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    def _log(self, name):
        return open(os.path.join(self.logs, name), "a")

    def _start(self):
        if self.wayland:
            self._start_compositor()
        else:
            self._start_xvfb()
        # The accessibility bus before the program, so that it finds it on start.
        self.children.append(Child(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                   stderr=self._log("at-spi.log"), stdout=subprocess.DEVNULL))
        wait_for("the accessibility bus", lambda: self._a11y_bus_ready())
        if not self.wayland:
            self.start_window_manager()
        self.wait_window_manager()

    def _start_xvfb(self):
        width, height = self.size
        read, write = os.pipe()
        try:
            self.children.append(Child(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
                                        "-nolisten", "tcp", "-noreset"],
                                       stderr=self._log("xvfb.log"), pass_fds=(write,)))
            os.close(write)
            write = None
            number = b""
            deadline = time.monotonic() + WAIT
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline or not self.children[0].running():
                    raise Failure("Xvfb did not report its display")
                ready, _, _ = select.select([read], [], [], 0.5)
                if ready:
                    chunk = os.read(read, 16)
                    if not chunk:
                        raise Failure("Xvfb closed its display pipe")
                    number += chunk
        finally:
            os.close(read)
            if write is not None:
                os.close(write)
        os.environ["DISPLAY"] = ":" + number.decode().strip()

    def _start_compositor(self):
        """mutter as a headless Wayland compositor: the command it runs writes
        down the X display, X authority and Wayland display it was given."""
        found = os.path.join(self.home, "compositor-display")
        report = f'printf "%s\\n%s\\n%s\\n" "$DISPLAY" "$XAUTHORITY" "$WAYLAND_DISPLAY" > {found}.part' \
                 f' && mv {found}.part {found} && exec sleep 100000'
        env = dict(os.environ, GSETTINGS_BACKEND="memory")
        self.wm_child = Child([*WINDOW_MANAGERS[self.window_manager], "--", "sh", "-c", report], env=env,
                              stderr=self._log("window-manager.log"), stdout=subprocess.DEVNULL)
        self.children.append(self.wm_child)
        wait_for("mutter to start Xwayland", lambda: os.path.exists(found) or not self.wm_child.running())
        if not self.wm_child.running():
            raise Failure("mutter ended before it started Xwayland")
        with open(found) as f:
            display, authority, wayland = (f.read().split("\n") + ["", "", ""])[:3]
        os.environ.update({"DISPLAY": display, "WAYLAND_DISPLAY": wayland})
        if authority:
            os.environ["XAUTHORITY"] = authority

    def start_window_manager(self):
        """Starts the window manager (again, after stop_window_manager)."""
        env = dict(os.environ, GSETTINGS_BACKEND="memory")
        self.wm_child = Child(WINDOW_MANAGERS[self.window_manager], env=env,
                              stderr=self._log("window-manager.log"), stdout=subprocess.DEVNULL)
        self.children.append(self.wm_child)

    def stop_window_manager(self):
        self.wm_child.stop()
        self.children.remove(self.wm_child)
        self.wm_child = None

    def wait_window_manager(self):
        wait_for(f"{self.window_manager} to manage the screen", lambda: subprocess.run(
            ["wmctrl", "-m"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=WAIT).returncode == 0
            and self.desktops() is not None)

    def _a11y_bus_ready(self):
        # Asking the name's owner would start one through D-Bus activation.
        out = run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                  "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus", check=False)
        return "boolean true" in out

    def print_logs(self):
        """What the X server, the accessibility bus and the window manager said."""
        for name in sorted(os.listdir(self.logs)):
            if name.endswith(".log"):
                with open(os.path.join(self.logs, name)) as f:
                    text = f.read().strip()
                if text:
                    print(f"--- {name}\n{text}", file=sys.stderr)

    def stop(self):
        for child in reversed(self.children):
            child.stop()
        self.children = []

    # What the X server says

    def active_window(self):
        out = run("xprop", "-root", "_NET_ACTIVE_WINDOW")
        found = re.search(r"#\s*(0x[0-9a-f]+)", out)
        return int(found.group(1), 16) if found else 0

    def client_windows(self):
        """The windows the window manager manages: (id, pid, title)."""
        # A window that goes while wmctrl reads it makes it fail, and mutter
        # may list a window it has let go for a moment; read again.
        for attempt in range(50):
            if attempt:
                time.sleep(0.02)
            done = subprocess.run(["wmctrl", "-lp"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                  timeout=WAIT, start_new_session=True)
            if done.returncode == 0:
                break
            if "Cannot get client list" in done.stderr:
                return []  # xfwm4 lists clients once there is one
            if "BadWindow" not in done.stderr and "BadDrawable" not in done.stderr:
                raise Failure(f"wmctrl -lp failed with {done.returncode}: {done.stderr.strip()}")
        else:
            raise Failure(f"wmctrl -lp kept failing: {done.stderr.strip()}")
        windows = []
        for line in done.stdout.splitlines():
            parts = line.split(None, 4)
            if len(parts) >= 4:
                windows.append((int(parts[0], 16), int(parts[2]), parts[4] if len(parts) > 4 else ""))
        return windows

    def viewable(self, window):
        return "IsViewable" in run("xwininfo", "-id", hex(window), check=False)

    def client_geometry(self, window):
        """The client area's absolute position and size, to the pixel."""
        out = run("xwininfo", "-id", hex(window))
        values = {key: int(re.search(rf"{key}:\s*(-?\d+)", out).group(1))
                  for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])

    def frame_extents(self, window):
        """left, right, top, bottom; None until the window manager has framed it."""
        out = run("xprop", "-id", hex(window), "_NET_FRAME_EXTENTS", check=False)
        found = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
        return tuple(int(v) for v in found.groups()) if found else None

    def frame_geometry(self, window):
        """The outer frame's position and size: the client area and the
        extents that the window manager reports for it."""
        left, right, top, bottom = wait_for(f"the frame of window {window:#x}", lambda: self.frame_extents(window))
        x, y, width, height = self.client_geometry(window)
        return (x - left, y - top, width + left + right, height + top + bottom)

    def desktops(self):
        found = re.search(r"=\s*(\d+)", run("xprop", "-root", "_NET_NUMBER_OF_DESKTOPS", check=False))
        return int(found.group(1)) if found else None

    def sync_window_manager(self):
        """Returns once the window manager has handled every request made
        before, such as a close it was asked for: it is asked to add a
        desktop and to take it away again, which it does in turn and shows
        on the root window."""
        count = self.desktops()
        for wanted in (count + 1, count):
            run("wmctrl", "-n", str(wanted))
            wait_for(f"the window manager to show {wanted} desktops", lambda: self.desktops() == wanted)

    # What a person does

    def click(self, x, y):
        # No --sync: it waits for ever when the pointer is already there.
        run("xdotool", "mousemove", str(x), str(y), "click", "1")

    def key(self, *keys):
        run("xdotool", "key", "--delay", "30", *keys)

    def close(self, window):
        """The window manager's close, as its close box does."""
        run("wmctrl", "-i", "-c", hex(window))

    def screenshot(self, path):
        run("import", "-window", "root", path, timeout=60)


class Program:
    """One run of handoff on a Desktop, its standard error collected."""

    def __init__(self, desktop, path, scale=None, environment=None):
        self.desktop = desktop
        env = dict(os.environ, **(environment or {}))
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        if not desktop.wayland:
            env["QT_QPA_PLATFORM"] = "xcb"  # on Wayland the program chooses by itself
        if scale is not None:
            env["QT_SCALE_FACTOR"] = str(scale)
        self.stderr_path = os.path.join(desktop.logs, f"handoff-{time.monotonic_ns()}.stderr")
        self._stderr = open(self.stderr_path, "w+")
        self.child = Child([path], env=env, stderr=self._stderr, stdout=subprocess.DEVNULL)
        self.pid = self.child.pid

    def stop(self):
        self.child.stop()
        self._stderr.close()

    def wait_exit(self, timeout=WAIT):
        return self.child.wait(timeout)

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def windows(self):
        """The program's managed windows as (id, title), in the window
        manager's order."""
        return [(window, title) for window, pid, title in self.desktop.client_windows() if pid == self.pid]

    def titles(self):
        return sorted(title for _, title in self.windows())

    def window(self, title, timeout=WAIT):
        """The one managed window with this title, once it is on the screen
        and framed."""
        def probe():
            found = [window for window, name in self.windows() if name == title]
            if len(found) > 1:
                raise Failure(f"{len(found)} windows titled {title!r}: {self.titles()}")
            if found and self.desktop.viewable(found[0]) and self.desktop.frame_extents(found[0]):
                return found[0]
            return None
        return wait_for(f"window {title!r} of pid {self.pid}", probe, timeout)

    def wait_gone(self, window, timeout=WAIT):
        wait_for(f"window {window:#x} to close",
                 lambda: all(found != window for found, _ in self.windows()), timeout)


class Accessibility:
    """The program as a screen reader sees it, over AT-SPI."""

    def __init__(self):
        # Imported only now: it connects to the accessibility bus of the
        # Desktop, which must be running by then.
        import pyatspi
        from gi.repository import Atspi
        self.pyatspi = pyatspi
        # A program that stops answering fails a call soon, not in 25 s.
        Atspi.set_timeout(5000, 15000)

    def applications(self, pid):
        """Every application on the accessibility bus with this process id."""
        found = []
        for app in self.pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == pid:
                    found.append(app)
            except Exception:
                continue  # an application that has just gone
        return found

    def application(self, pid):
        def probe():
            for app in self.pyatspi.Registry.getDesktop(0):
                try:
                    if app is not None and app.get_process_id() == pid:
                        return app
                except Exception:
                    continue  # an application that has just gone
            return None
        return wait_for(f"the accessible application of pid {pid}", probe)

    def states(self, accessible):
        state = accessible.getState()
        return {name for name, value in (("showing", self.pyatspi.STATE_SHOWING),
                                         ("active", self.pyatspi.STATE_ACTIVE),
                                         ("focused", self.pyatspi.STATE_FOCUSED),
                                         ("pressed", self.pyatspi.STATE_PRESSED),
                                         ("enabled", self.pyatspi.STATE_ENABLED),
                                         ("sensitive", self.pyatspi.STATE_SENSITIVE))
                if state.contains(value)}

    def role(self, accessible):
        return accessible.getRoleName()

    def name(self, accessible):
        accessible.clear_cache()  # read what the program says now
        return accessible.name

    def extents(self, accessible):
        """The rectangle on the screen that the program reports."""
        box = accessible.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return (box.x, box.y, box.width, box.height)

    def windows(self, app):
        """The program's showing top-level windows as (role, name, accessible)."""
        found = []
        for window in app:
            if window is not None and "showing" in self.states(window):
                found.append((self.role(window), self.name(window), window))
        return found

    def window(self, app, title):
        def probe():
            found = [window for _, name, window in self.windows(app) if name == title]
            if len(found) > 1:
                raise Failure(f"{len(found)} accessible windows named {title!r}")
            return found[0] if found else None
        return wait_for(f"an accessible window named {title!r}", probe)

    def children(self, window):
        return [child for child in window if child is not None]

    def press(self, button):
        """Presses a button through its action interface and waits until the
        press has gone through: Qt shows the button pressed for a moment,
        from the call on, then clicks it."""
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            raise Failure(f"{self.name(button)!r} offers no Press action, only {names}")
        if not action.doAction(names.index("Press")):
            raise Failure(f"the Press action of {self.name(button)!r} was refused")
        wait_for(f"the press of {self.name(button)!r} to go through",
                 lambda: "pressed" not in self.states(button))


# Loaded by Orca from its preferences as the user's own customizations: its
# debug log is written in blocks, and a test that waits for a line to be
# spoken needs every line as soon as it is written.
ORCA_CUSTOMIZATIONS = """\
import orca.debug
if orca.debug.debugFile:
    orca.debug.debugFile.reconfigure(line_buffering=True)
"""


class ScreenReader:
    """Orca on a Desktop, as a user who has turned the screen reader on: the
    desktop's accessibility status says so, and Orca runs with a home of its
    own. No speech synthesizer runs; what Orca speaks it still writes to its
    debug log, from which it is read."""

    # The text, then the voice: "'Form1 frame.'{...}", or "'space ' {...}"
    # for a key's echo.
    SPEECH = re.compile(r" - SPEECH OUTPUT: '(.*?)'(?: voice=\w+)?\s*(?:\{.*\})?$")

    def __init__(self, desktop):
        # What the desktop's settings do when the screen reader is turned on.
        self._enable(True)
        home = os.path.join(desktop.home, "orca")
        prefs = os.path.join(home, ".local", "share", "orca")
        os.makedirs(prefs, exist_ok=True)
        with open(os.path.join(prefs, "orca-customizations.py"), "w") as f:
            f.write(ORCA_CUSTOMIZATIONS)
        env = dict(os.environ)
        env.update({"HOME": home, "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                    "XDG_CONFIG_HOME": os.path.join(home, ".config"), "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                    # Speech Dispatcher is never started: Orca finds no
                    # synthesizer and goes on, speaking to its log alone.
                    "SPEECHD_CMD": "/bin/false"})
        env.pop("SPEECHD_ADDRESS", None)
        self.log_path = os.path.join(desktop.logs, "orca-debug.out")
        self._output = open(os.path.join(desktop.logs, "orca.log"), "w")
        # Never --replace: it kills every other Orca of the same user.
        self.child = Child(["orca", "--debug-file", self.log_path, "--disable", "braille"], env=env,
                           stdout=self._output, stderr=subprocess.STDOUT)
        try:
            wait_for("Orca to say it is on", lambda: self._started())
        except BaseException:
            self.stop()
            raise

    def _started(self):
        if not self.child.running():
            with open(self._output.name) as f:
                raise Failure(f"Orca ended with {self.child.process.returncode}: {f.read().strip()} "
                              "(it does not start beside another Orca of the same user, and this test never "
                              "replaces one)")
        return "Screen reader on." in self.utterances()

    @staticmethod
    def _enable(on, check=True):
        run("dbus-send", "--session", "--type=method_call", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
            "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:ScreenReaderEnabled",
            f"variant:boolean:{'true' if on else 'false'}", check=check)

    def stop(self):
        self.child.stop()
        self._output.close()
        self._enable(False, check=False)

    def _lines(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def utterances(self):
        """Everything Orca has spoken so far, in order."""
        return [found.group(1).strip() for found in map(self.SPEECH.search, self._lines()) if found]
