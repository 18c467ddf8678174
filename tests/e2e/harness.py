"""A private desktop for driving handoff as a person would.

Everything here talks to the program through the X server (pointer, keys,
the window manager's close) and reads it back through the X server and the
accessibility bus. Every child process is started in a process group of its
own and stopped by that group's id; every wait has a timeout.
"""

import os
import re
import signal
import subprocess
import sys
import time
import unittest

import display
# What the tests use of it, through this module.
from display import (ANSWER_FRAME_REQUEST, BACK_ELSEWHERE, PLACED_ON_SCREEN_FIRST,  # noqa: F401
                     SESSION_TIMEOUT, WAIT, WINDOW_MANAGERS, Child, Failure, run, wait_for)

# Set in the environment of the process that runs inside the session's own
# D-Bus session bus, so that it does not wrap itself a second time.
INNER_MARK = "HANDOFF_E2E_SESSION"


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


def in_private_session(argv, timeout=SESSION_TIMEOUT):
    """Runs argv again inside a D-Bus session bus of its own, with a
    temporary HOME and XDG_RUNTIME_DIR, and returns its exit status."""
    return display.in_private_session(argv, INNER_MARK, timeout)


class Desktop:
    """Xvfb (or a Wayland compositor's Xwayland), the accessibility bus and
    a window manager, for the life of one session."""

    def __init__(self, window_manager="openbox", width=2048, height=1536, screens=1):
        """With several screens, the last is the one used: DISPLAY names it."""
        self.home = os.environ.get(INNER_MARK)
        if not self.home or "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
            raise RuntimeError("a Desktop lives inside in_private_session")
        if window_manager not in WINDOW_MANAGERS:
            raise RuntimeError(f"no window manager {window_manager!r}: one of {sorted(WINDOW_MANAGERS)}")
        self.window_manager = window_manager
        self.wayland = window_manager in display.COMPOSITORS
        self.logs = os.path.join(self.home, "logs")
        os.makedirs(self.logs, exist_ok=True)
        self.display = display.PrivateDisplay(self.logs, window_manager, screens=[(width, height)] * screens,
                                              screen=screens - 1, accessibility=True)
        self.size = self.display.size
        os.environ.update(self.display.variables)
        self.screen = screens - 1
        self.tree = None
        self._connection = None
        self.tiling = window_manager in display.TILING
        # Where XTEST input goes: the compositor's own X server, where it
        # reads its input from one, else the program's.
        outer = getattr(self.display.server, "input_display", None)
        self.input_env = dict(os.environ, DISPLAY=outer) if outer else None
        try:
            # Without EWMH, the X server's window tree tells what the window
            # manager did.
            if window_manager in display.WITHOUT_EWMH:
                from Xlib import display as xlib_display
                import xtree
                self.tree = xtree.Tree(xlib_display.Display())
        except BaseException:
            self.display.stop()
            raise

    def start_window_manager(self):
        """Starts the window manager (again, after stop_window_manager)."""
        self.display.start_window_manager()

    def stop_window_manager(self):
        self.display.stop_window_manager()

    def wait_window_manager(self):
        self.display.wait_window_manager()

    def print_logs(self):
        """What the X server, the accessibility bus and the window manager said."""
        for name in sorted(os.listdir(self.logs)):
            if name.endswith(".log"):
                with open(os.path.join(self.logs, name)) as f:
                    text = f.read().strip()
                if text:
                    print(f"--- {name}\n{text}", file=sys.stderr)

    def stop(self):
        if self.tree:
            self.tree.connection.close()
        if self._connection:
            self._connection.close()
        self.display.stop()

    # What the X server says

    def supported(self):
        """The EWMH hints the window manager says it supports."""
        return set(re.findall(r"_NET_\w+", run("xprop", "-root", "_NET_SUPPORTED", check=False).partition("=")[2]))

    def active_window(self):
        if self.tree:
            return self.tree.focus()
        out = run("xprop", "-root", "_NET_ACTIVE_WINDOW")
        found = re.search(r"#\s*(0x[0-9a-f]+)", out)
        return int(found.group(1), 16) if found else 0

    def client_windows(self):
        """The windows the window manager manages: (id, pid, title)."""
        if self.tree:
            return self.tree.clients()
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

    def top_level(self, window):
        """The root's child that holds the window on the screen: the window
        manager's frame around it, or the window itself where it has none."""
        for _ in range(8):
            out = run("xwininfo", "-id", hex(window), "-children")
            root = re.search(r"Root window id: (0x[0-9a-f]+)", out)
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", out)
            if not root or not parent or parent.group(1) == root.group(1):
                break
            window = int(parent.group(1), 16)
        return window

    def client_geometry(self, window):
        """The client area's absolute position and size, to the pixel."""
        out = run("xwininfo", "-id", hex(window))
        values = {key: int(re.search(rf"{key}:\s*(-?\d+)", out).group(1))
                  for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])

    def frame_extents(self, window):
        """left, right, top, bottom; None until the window manager has framed it."""
        if self.tree:
            return self.tree.frame_extents(window)
        out = run("xprop", "-id", hex(window), "_NET_FRAME_EXTENTS", check=False)
        found = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
        return tuple(int(v) for v in found.groups()) if found else None

    def frame_geometry(self, window):
        """The outer frame's position and size: the client area and the
        extents that the window manager reports for it."""
        left, right, top, bottom = wait_for(f"the frame of window {window:#x}", lambda: self.frame_extents(window))
        x, y, width, height = self.client_geometry(window)
        return (x - left, y - top, width + left + right, height + top + bottom)

    # How far a colour on the screen may be from the window's own: a
    # compositor may keep showing a look of a moment before, a few units off
    # (mutter 43, now and then, a button's under the pointer), which is the
    # window shown all the same. One shown elsewhere, in part, fading or not
    # yet is off by far more at its button's edges.
    COLOUR_SLACK = 4

    def _x(self):
        from Xlib import display as xlib_display
        if self._connection is None:
            self._connection = xlib_display.Display()
        return self._connection

    def _colours(self, drawable, x, y, width, height):
        """The pixels of a rectangle of a window (the root: the screen), row
        by row, their colour alone: a depth-24 pixel's pad byte is anything."""
        from Xlib import X
        data = drawable.get_image(x, y, width, height, X.ZPixmap, 0xffffffff).data
        step = len(data) // (width * height)
        return [tuple(data[i:i + 3]) for i in range(0, step * width * height, step)]

    def on_screen(self, window, rect):
        """Where a rectangle (x, y, width, height) of the window's client area
        stands on the screen, and what the window holds there: (rect on the
        screen, colours), or None while it cannot be read."""
        from Xlib import error
        connection = self._x()
        x, y, width, height = rect
        try:
            root = connection.screen().root
            drawable = connection.create_resource_object("window", window)
            origin = root.translate_coords(drawable, x, y)
            return (origin.x, origin.y, width, height), self._colours(drawable, x, y, width, height)
        except error.XError:
            return None  # not viewable yet, or going

    def unlike_screen(self, place, colours):
        """None where the screen shows these colours in the rectangle place
        (on the screen), else what differs."""
        x, y, width, _ = place
        shown = self._colours(self._x().screen().root, *place)
        unlike = [i for i, (a, b) in enumerate(zip(colours, shown))
                  if any(abs(p - q) > self.COLOUR_SLACK for p, q in zip(a, b))]
        if not unlike:
            return None
        first = unlike[0]
        return f"{len(unlike)} of {len(colours)} pixels at {place} differ, the first at " \
               f"{(x + first % width, y + first // width)}: {bytes(shown[first]).hex()} on the screen, " \
               f"{bytes(colours[first]).hex()} wanted"

    def shows(self, window, rect):
        """None where the screen shows, in the rectangle of the window's
        client area, what the window holds there, and that holds something
        drawn (more than one colour): what a person sees of it. Else what
        differs. On a desktop whose screen is the root window (not a Wayland
        compositor's): there a compositing window manager shows a window
        that is mapped and in place once it has painted it, a while later."""
        found = self.on_screen(window, rect)
        if found is None:
            return "the window cannot be read"
        place, colours = found
        if len(set(colours)) < 2:
            return f"the window holds one colour, {bytes(colours[0]).hex()}, at {rect}"
        return self.unlike_screen(place, colours)

    def desktops(self):
        found = re.search(r"=\s*(\d+)", run("xprop", "-root", "_NET_NUMBER_OF_DESKTOPS", check=False))
        return int(found.group(1)) if found else None

    def sync_window_manager(self):
        """Returns once the window manager has handled every request made
        before, such as a close it was asked for: it is asked to add a
        desktop and to take it away again, which it does in turn and shows
        on the root window. Without desktops, it is asked to frame a window
        of the test's."""
        if self.tree:
            self.tree.sync(self.size, wait_for)
            return
        if self.window_manager in display.FIXED_DESKTOPS:
            from Xlib import display as xlib_display
            import xtree
            tree = xtree.Tree(xlib_display.Display())
            try:
                tree.sync(self.size, wait_for)
            finally:
                tree.connection.close()
            return
        if self.window_manager == "i3":
            self._i3_sync()
            return
        if self.window_manager == "sway":
            # It answers from the loop in which it handles its Xwayland.
            run("swaymsg", "-t", "get_version")
            return
        count = self.desktops()
        for wanted in (count + 1, count):
            run("wmctrl", "-n", str(wanted))
            wait_for(f"the window manager to show {wanted} desktops", lambda: self.desktops() == wanted)

    def _i3_sync(self):
        """i3's own synchronisation (I3_SYNC): it answers a client message
        to the root, in turn, with the same message to the window named."""
        import secrets
        from Xlib import X, display as xlib_display
        from Xlib.protocol import event
        connection = xlib_display.Display()
        try:
            root = connection.screen().root
            window = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
            atom = connection.intern_atom("I3_SYNC")
            value = secrets.randbits(31)
            root.send_event(event.ClientMessage(window=root, client_type=atom, data=(32, [window.id, value, 0, 0, 0])),
                            event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            connection.flush()

            def answered():
                while connection.pending_events():
                    got = connection.next_event()
                    if got.type == X.ClientMessage and got.client_type == atom and got.data[1][1] == value:
                        return True
                return False
            wait_for("i3 to answer a synchronisation", answered)
        finally:
            connection.close()

    # What a person does

    def click(self, x, y):
        # No --sync: it waits for ever when the pointer is already there.
        self.move_pointer(x, y, "click", "1")

    def move_pointer(self, x, y, *then):
        """Moves the pointer to x, y on the desktop's screen, then does what
        follows (xdotool's commands): xdotool's own choice is the first.
        Where the compositor has input devices of its own, through them, as
        a hand does: the last pixel of the way as a move of its own, and
        what follows only once the program's X server has the pointer
        there, moved again until it has. A pointer that jumps onto another
        window under sway and presses at once has its press put as far
        beyond the place as the jump was long (Xwayland adds the jump, as a
        relative motion, to where the pointer entered the window); under
        weston, a move just after the window under the pointer has gone may
        not reach Xwayland at all, and the press lands where the pointer
        was. Plain Qt's windows get the same; a hand's pointer, moving in
        small steps and watched, never meets either."""
        screen = str(self.screen)
        if not self.input_env:
            run("xdotool", "mousemove", "--screen", screen, str(x), str(y), *then)
            return

        def arrived():
            run("xdotool", "mousemove", "--screen", screen, str(x - 1), str(y), "mousemove", "--screen", screen,
                str(x), str(y), env=self.input_env)
            found = re.search(r"x:(-?\d+) y:(-?\d+)", run("xdotool", "getmouselocation"))
            # sway's pixel may be the next one: its place goes through
            # fractions of its output.
            return found is not None and abs(int(found.group(1)) - x) <= 1 and abs(int(found.group(2)) - y) <= 1
        wait_for(f"the pointer to reach {x}, {y} in the program's X server", arrived)
        if then:
            run("xdotool", *then, env=self.input_env)

    def mouse_up(self):
        run("xdotool", "mouseup", "1", env=self.input_env)

    def key(self, *keys):
        run("xdotool", "key", "--delay", "30", *keys, env=self.input_env)

    def close(self, window):
        """The window manager's close, as its close box does. twm has none:
        its user points at the window and picks Delete from its menu, and
        as its keyboard focus follows the pointer, the window beneath the
        pointer has the keyboard once it has gone."""
        if self.tree:
            _, _, top, _ = self.tree.frame_extents(window) or (0, 0, 0, 0)
            x, y, width, _ = self.client_geometry(window)
            self.move_pointer(x + width // 2, y - top // 2)
            self.tree.close(window)
            return
        if self.window_manager == "sway":
            run("swaymsg", f"[id={window}]", "kill")
            return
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
            if found and self.desktop.viewable(found[0]) and (self.desktop.tiling
                                                             or self.desktop.frame_extents(found[0])):
                return found[0]
            return None
        return wait_for(f"window {title!r} of pid {self.pid}", probe, timeout)

    def wait_gone(self, window, frame, timeout=WAIT):
        """Waits until the window has gone, as a person sees it go: the
        window manager lists it no more, and frame, the top-level that held
        it (Desktop.top_level, read before it was closed), is off the
        screen. Some window managers take the frame down a while after they
        have let the window go (awesome, some tens of milliseconds later on
        a loaded machine), and a click at a window beneath it until then
        lands on that empty frame."""
        wait_for(f"window {window:#x} to close",
                 lambda: all(found != window for found, _ in self.windows()), timeout)
        wait_for(f"the frame {frame:#x} of window {window:#x} to leave the screen",
                 lambda: not self.desktop.viewable(frame), timeout)


class Accessibility:
    """The program as a screen reader sees it, over AT-SPI."""

    def __init__(self):
        # Imported only now: it connects to the accessibility bus of the
        # Desktop, which must be running by then.
        import pyatspi
        from gi.repository import Atspi
        self.pyatspi = pyatspi
        # Roles are compared by their values, which every at-spi2-core keeps;
        # their display names change (2.46's "push button" is 2.56's "button").
        self.PUSH_BUTTON = pyatspi.ROLE_PUSH_BUTTON
        self.LABEL = pyatspi.ROLE_LABEL
        self.WINDOW_ROLES = {pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW}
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
        return accessible.getRole()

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
