"""Private displays: an X server, a window manager and a session's buses, one way for every test and the benchmark.

Every child runs in a process group of its own and is stopped by that
group's id; every wait has a timeout. Only the standard library is used,
but for the wait for a window manager's frame answer (python3-xlib, in the
tests' and the benchmark's packages), so that the benchmark can import this
as it stands:

    sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
    import display
    with display.PrivateDisplay(workdir, bus=True, accessibility=True) as screen:
        subprocess.run(command, env=screen.env)
"""

import os
import re
import select
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Long enough for a slow CI machine, short enough that a hang ends soon.
WAIT = 15.0
# A whole session of tests ends by itself within this, inside CTest's 300 s.
SESSION_TIMEOUT = 270
# The screen the tests and the benchmark use unless they ask for another.
SCREEN = (1280, 1024)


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


def run(*command, timeout=WAIT, check=True, env=None):
    """Runs a short tool to its end and returns its standard output."""
    try:
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=timeout, start_new_session=True, env=env)
    except subprocess.TimeoutExpired:
        raise Failure(f"{' '.join(command)} did not end within {timeout:.0f} s") from None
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

    def kill(self):
        """Ends the whole group at once, as a crash would."""
        try:
            os.killpg(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait(3.0)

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


def read_line(reader, what, child=None, timeout=WAIT):
    """The first line that a starting server writes to the pipe it was
    given (its display number, its address), within the timeout; the pipe
    is closed either way."""
    line = b""
    deadline = time.monotonic() + timeout
    try:
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
            ready, _, _ = select.select([reader], [], [], min(left, 0.5))
            if ready:
                chunk = os.read(reader, 256)
                if not chunk:
                    raise Failure(f"the pipe closed before {what} came")
                line += chunk
            elif child is not None and not child.running():
                raise Failure(f"{child.command[0]} ended with {child.process.returncode} before {what} came")
    finally:
        os.close(reader)
    return line.decode().strip()


def start_reporting(command, what, **options):
    """Starts the server that command(fd) names, which writes one line to
    the pipe fd once it is up, and returns the child and that line; a server
    that does not say it is up is stopped."""
    read, write = os.pipe()
    try:
        child = Child(command(write), pass_fds=(write,), **options)
    except BaseException:
        os.close(read)
        raise
    finally:
        os.close(write)
    try:
        return child, read_line(read, what, child)
    except BaseException:
        child.stop()
        raise


def _log(logs, name):
    return open(os.path.join(logs, name), "a")


class XServer:
    """Xvfb on a display number it picks free, with one or more classic X
    screens (DISPLAY=:N.0, :N.1, ...). With auth, clients need the cookie in
    the file named by XAUTHORITY, as on a desktop."""

    def __init__(self, logs, screens=(SCREEN,), auth=False, options=()):
        self.screens = tuple(screens)
        command = ["Xvfb", "-nolisten", "tcp", "-noreset"]
        for number, (width, height) in enumerate(self.screens):
            command += ["-screen", str(number), f"{width}x{height}x24"]
        self.auth = None
        if auth:
            self.auth = os.path.join(logs, "Xauthority")
            cookie = secrets.token_hex(16)
            open(self.auth, "wb").close()
            # The server accepts every cookie in its file, whatever display
            # the entry names; clients look up theirs by the display number.
            run("xauth", "-q", "-f", self.auth, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie)
            command += ["-auth", self.auth]
        self.child, number = start_reporting(lambda fd: [*command, *options, "-displayfd", str(fd)],
                                             "Xvfb's display number", stderr=_log(logs, "xvfb.log"),
                                             stdout=subprocess.DEVNULL)
        self.display = ":" + number
        try:
            if auth:
                run("xauth", "-q", "-f", self.auth, "add", self.display, "MIT-MAGIC-COOKIE-1", cookie)
        except BaseException:
            self.child.stop()
            raise

    @property
    def variables(self):
        return {"DISPLAY": self.display, **({"XAUTHORITY": self.auth} if self.auth else {})}

    def stop(self):
        self.child.stop()

    def kill(self):
        """The X server goes at once, as when it crashes."""
        self.child.kill()


class SessionBus:
    """A D-Bus session bus of its own."""

    def __init__(self, logs, env=None, stderr=None):
        self.child, self.address = start_reporting(
            lambda fd: ["dbus-daemon", "--session", "--nofork", f"--print-address={fd}"],
            "the session bus's address", env=env, stdout=subprocess.DEVNULL,
            stderr=stderr or _log(logs, "dbus.log"))

    @property
    def variables(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def stop(self):
        self.child.stop()


def send(env, destination, path, method, *arguments, check=True):
    """One D-Bus call on the session bus of env, and its printed reply."""
    return run("dbus-send", "--session", "--print-reply", f"--dest={destination}", path, method, *arguments,
               env=env, check=check)


class AccessibilityBus:
    """The accessibility bus on the session bus of env, started before any
    program, so that it finds it when it starts."""

    def __init__(self, logs, env):
        self.env = env
        self.child = Child(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                           stdout=subprocess.DEVNULL, stderr=_log(logs, "at-spi.log"))
        try:
            wait_for("the accessibility bus", self._ready)
        except BaseException:
            self.child.stop()
            raise

    def _ready(self):
        # Asking for the name's owner would start one through D-Bus activation.
        return "boolean true" in send(self.env, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                      "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus", check=False)

    def set_status(self, **values):
        """What a running screen reader makes the bus say, for instance
        set_status(IsEnabled=True, ScreenReaderEnabled=True)."""
        for name, on in values.items():
            send(self.env, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                 "string:org.a11y.Status", f"string:{name}", f"variant:boolean:{'true' if on else 'false'}")

    def stop(self):
        # The launcher ends the bus it started.
        self.child.stop()


# How each window manager is started on a display; {config} stands for the
# path of its private configuration below.
WINDOW_MANAGERS = {
    # Debian's own configuration: click to focus, Alt+F4 closes.
    "openbox": ["openbox", "--sm-disable"],
    "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"],
    "mutter": ["mutter", "--x11", "--sm-disable"],
    # GNOME's compositor on Wayland; it starts an Xwayland of its own and
    # runs the command after "--" with that display.
    "mutter-wayland": ["mutter", "--wayland", "--headless", "--virtual-monitor", "1280x1024", "--sm-disable"],
    # KDE Plasma's compositor on Wayland, with its Xwayland; it runs the
    # program named after its options, without arguments.
    "kwin-wayland": ["kwin_wayland", "--virtual", "--xwayland", "--width", "1280", "--height", "1024",
                     "--no-lockscreen", "--no-global-shortcuts"],
    # wlroots' tiling compositor with its Xwayland (class Sway).
    "sway": ["sway"],
    # The reference compositor with its desktop shell and its Xwayland
    # (class Weston).
    "weston": ["weston"],
    "kwin": ["kwin_x11"],
    "fluxbox": ["fluxbox"],
    "icewm": ["icewm"],
    "fvwm": ["fvwm", "-f", "{config}"],
    "twm": ["twm", "-f", "{config}"],
    # Debian's own configurations: awesome's first layout floats; pekwm
    # copies its own into a home of its own on its first start.
    "awesome": ["awesome"],
    "pekwm": ["pekwm"],
    # A tiling one, with a configuration of its own so that it does not
    # start its first-run wizard.
    "i3": ["i3", "-c", "{config}"],
}

# Where a window manager's own default asks the user to place each new
# window, or leaves out the places programs ask for, a configuration of its
# own makes it do what a user's desktop does: place every window by itself,
# at the program's place where it gives one.
CONFIGURATIONS = {
    # Debian's default configuration (/usr/share/fvwm2/default-config) for
    # focus, placement and decoration, without its panel, banner and pager,
    # and with the program's places honoured (it has !UsePPosition).
    "fvwm": """\
Style * SloppyFocus, MouseFocusClickRaises
Style * MinOverlapPlacement, GrabFocusOff, UsePPosition
Style * DecorateTransient, StackTransientParent
Style * !FPGrabFocusTransient, FPReleaseFocusTransient
Style * BorderWidth 5, HandleWidth 5, MWMButtons, FvwmBorder, FirmBorder
Style * !Icon
DefaultFont "xft:Sans:Bold:size=8:antialias=True"
TitleStyle Centered Height 18 -- Flat
DesktopSize 1x1
Key F4 A M Close
""",
    # i3's own defaults: no bar, whose status line would need i3status.
    "i3": """\
font pango:DejaVu Sans Mono 8
bindsym Mod1+F4 kill
""",
    # Debian's system.twmrc (its bindings, and its menu of window
    # operations), but placing each new window by itself; and the server's
    # built-in font, as no core fonts are installed.
    "twm": """\
NoGrabServer
RestartPreviousState
DecorateTransients
RandomPlacement
UsePPosition "on"
TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
MoveDelta 3
Function "move-or-lower" { f.move f.deltastop f.lower }
Function "move-or-raise" { f.move f.deltastop f.raise }
Function "move-or-iconify" { f.move f.deltastop f.iconify }
Button2 = : root : f.menu "windowops"
Button1 = m : window|icon : f.function "move-or-lower"
Button2 = m : window|icon : f.iconify
Button3 = m : window|icon : f.function "move-or-raise"
Button1 = : title : f.function "move-or-raise"
Button2 = : title : f.raiselower
Button1 = : icon : f.function "move-or-iconify"
Button2 = : icon : f.iconify
menu "windowops"
{
    "Window Ops" f.title
    "Iconify" f.iconify
    "Resize" f.resize
    "Move" f.move
    "Raise" f.raise
    "Lower" f.lower
    "Focus" f.focus
    "Unfocus" f.unfocus
    "Delete" f.delete
    "Destroy" f.destroy
}
""",
}

# twm makes a font set for the locale's character sets from the built-in
# font, and warns of every one it lacks but Latin-1.
WINDOW_MANAGER_ENVIRONMENT = {"twm": {"LC_ALL": "C"}}

# Files that a window manager finds in a home of its own, beside those it
# makes there itself on its first start. fluxbox's style would set a
# wallpaper; on a bare server the setter fails and puts up a message
# window, and while it does, a click now and then reaches no program (the
# first click of a run under a fluxbox just started opened nothing in 6 of
# 20 runs, of either program; none of 24 without the wallpaper). Its
# overlay, which it leaves as it finds it, keeps the style from setting one.
HOME_FILES = {"fluxbox": {".fluxbox/overlay": "background: none\n"}, "pekwm": {}}

# Those that tell nothing on the root window of the windows they manage:
# no EWMH client list, active window, frame extents or desktops; or, as
# pekwm, no frame extents and a client list that stays empty.
WITHOUT_EWMH = {"twm", "pekwm", "weston"}

# Those that keep no desktops at all: one is known to run once it
# redirects the root's children.
WITHOUT_DESKTOPS = {"sway"}

# Those whose number of desktops a client cannot change: one is
# synchronised with by a window of the test's that it has to frame.
FIXED_DESKTOPS = {"awesome"}

# Those that tile the windows they manage: where the program's windows
# stand, and how big, is theirs.
TILING = {"i3", "sway"}

# Those whose compositor shows a new window where its frame is to stand from
# its first picture on, while the X server has the frame window at 0,0 until
# it is moved there (weston's window manager makes every frame window
# there): where the X server has it till then is not on the screen.
PLACED_ON_SCREEN_FIRST = {"weston"}

# The states that a window manager may take a window out of to another
# place than it had, whatever the program: weston 10's shell puts a window
# back from fullscreen where it stood and then moves it by the change of its
# window's outline, which grows by its shadow on the way back (32 pixels up
# and left; a plain Qt window goes there too; weston 14 does not). Its size
# comes back.
BACK_ELSEWHERE = {"weston": {"fullscreen"}}

# Those that say which frame they will put around a window before it is
# mapped, when asked; the others are known only once they have framed it.
ANSWER_FRAME_REQUEST = {"openbox", "xfwm4", "mutter", "mutter-wayland", "icewm"}

# Those that may show a new window somewhere else before they take the
# place it asks for: awesome where its own rule says (where it overlaps no
# other), the program moving it to its place; KWin on Wayland at 0,0, now
# and then (2 runs in 6). Neither is drawn there.
PLACE_FIRST_ELSEWHERE = {"awesome", "kwin-wayland"}

# The one that is a display server itself rather than a client of Xvfb.
COMPOSITORS = {"mutter-wayland", "kwin-wayland", "sway", "weston"}


def wait_managed(env, what="the window manager", ewmh=True):
    """Returns once a window manager says on the root window that it
    manages the screen and how many desktops it has; without EWMH, once a
    client redirects the root's children, as a window manager does."""
    def redirected():
        return "SubstructureRedirect" in run("xwininfo", "-root", "-events", env=env, check=False)

    def managed():
        done = subprocess.run(["wmctrl", "-m"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=WAIT, env=env)
        return done.returncode == 0 and re.search(r"=\s*(\d+)", run(
            "xprop", "-root", "_NET_NUMBER_OF_DESKTOPS", env=env, check=False)) is not None
    wait_for(f"{what} to manage the screen", managed if ewmh else redirected)


def wait_frame_answers(env, what="the window manager"):
    """Returns once the window manager answers a frame request
    (_NET_REQUEST_FRAME_EXTENTS) for a window of the test's. One that has
    just started may take a while to (mutter, some tens of milliseconds);
    on a user's desktop it has long been running, and answers at once."""
    from Xlib import X, display as xdisplay
    from Xlib.protocol import event

    # The library finds the display's authority in this process's own
    # environment.
    saved = os.environ.get("XAUTHORITY")
    if env.get("XAUTHORITY"):
        os.environ["XAUTHORITY"] = env["XAUTHORITY"]
    try:
        connection = xdisplay.Display(env["DISPLAY"])
    finally:
        if saved is None:
            os.environ.pop("XAUTHORITY", None)
        else:
            os.environ["XAUTHORITY"] = saved
    try:
        root = connection.screen().root
        window = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        request = connection.intern_atom("_NET_REQUEST_FRAME_EXTENTS")
        extents = connection.intern_atom("_NET_FRAME_EXTENTS")

        def answered():
            root.send_event(event.ClientMessage(window=window, client_type=request, data=(32, [0] * 5)),
                            event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            connection.sync()
            return window.get_full_property(extents, X.AnyPropertyType) is not None
        wait_for(f"{what} to answer a frame request", answered)
        window.destroy()
        connection.sync()
    finally:
        connection.close()


# What a GNOME session sets for mutter beyond its defaults (gnome-shell's
# overrides) that bears on the program's windows: a modal window that names
# its parent is attached to it and centred there.
GNOME_SETTINGS = """\
[org/gnome/mutter]
attach-modal-dialogs=true
"""


def settings_environment(name, logs, env):
    """The window manager's environment for its settings: mutter's as on a
    GNOME desktop, from a key file of the test's; the others' defaults."""
    if not name.startswith("mutter"):
        return dict(env, GSETTINGS_BACKEND="memory")
    home = os.path.join(logs, f"{name}-settings")
    os.makedirs(os.path.join(home, "glib-2.0", "settings"), exist_ok=True)
    with open(os.path.join(home, "glib-2.0", "settings", "keyfile"), "w") as f:
        f.write(GNOME_SETTINGS)
    return dict(env, GSETTINGS_BACKEND="keyfile", XDG_CONFIG_HOME=home)


class WindowManager:
    """A window manager on the display of env."""

    def __init__(self, name, logs, env):
        if name not in WINDOW_MANAGERS or name in COMPOSITORS:
            raise Failure(f"no X window manager {name!r}: one of {sorted(set(WINDOW_MANAGERS) - COMPOSITORS)}")
        self.name = name
        config = os.path.join(logs, f"{name}.config")
        if name in CONFIGURATIONS:
            with open(config, "w") as f:
                f.write(CONFIGURATIONS[name])
        command = [config if part == "{config}" else part for part in WINDOW_MANAGERS[name]]
        env = dict(settings_environment(name, logs, env), **WINDOW_MANAGER_ENVIRONMENT.get(name, {}))
        if name in HOME_FILES:
            env["HOME"] = os.path.join(logs, f"{name}-home")
            os.makedirs(env["HOME"], exist_ok=True)
            for path, text in HOME_FILES[name].items():
                os.makedirs(os.path.dirname(os.path.join(env["HOME"], path)), exist_ok=True)
                with open(os.path.join(env["HOME"], path), "w") as f:
                    f.write(text)
        self.child = Child(command, env=env, stdout=subprocess.DEVNULL, stderr=_log(logs, "window-manager.log"))

    def stop(self):
        self.child.stop()


class Compositor:
    """mutter as a headless Wayland compositor with its own Xwayland: the
    command it runs writes down the X display, X authority and Wayland
    display it was given."""

    def __init__(self, name, logs, env):
        found = os.path.join(logs, "compositor-display")
        report = f'printf "%s\\n%s\\n%s\\n" "$DISPLAY" "$XAUTHORITY" "$WAYLAND_DISPLAY" > {found}.part' \
                 f' && mv {found}.part {found} && exec sleep 100000'
        command = [*WINDOW_MANAGERS[name], "--", "sh", "-c", report]
        if name == "kwin-wayland":
            # Debian's kwin_wayland asks for a file capability that a
            # container's bounding set may lack, and then cannot be run at
            # all; a copy of it has none.
            binary = os.path.join(logs, "kwin_wayland")
            shutil.copyfile(shutil.which("kwin_wayland"), binary)
            os.chmod(binary, 0o755)
            script = os.path.join(logs, "compositor-report")
            with open(script, "w") as f:
                f.write(f"#!/bin/sh\n{report}\n")
            os.chmod(script, 0o755)
            command = [binary, *WINDOW_MANAGERS[name][1:], script]
        self.child = Child(command, env=settings_environment(name, logs, env),
                           stdout=subprocess.DEVNULL, stderr=_log(logs, "window-manager.log"))
        try:
            wait_for(f"{name} to start Xwayland", lambda: os.path.exists(found) or not self.child.running())
            if not self.child.running():
                raise Failure(f"{name} ended before it started Xwayland")
            with open(found) as f:
                display, authority, wayland = (f.read().split("\n") + ["", "", ""])[:3]
        except BaseException:
            self.child.stop()
            raise
        self.variables = {"DISPLAY": display, "WAYLAND_DISPLAY": wayland, **({"XAUTHORITY": authority}
                                                                            if authority else {})}

    def stop(self):
        self.child.stop()


class NestedCompositor:
    """A compositor on an Xvfb of its own (outer), with a home of its own:
    what stopping it undoes."""

    def stop(self):
        if getattr(self, "child", None):
            self.child.stop()
        self.outer.stop()
        shutil.rmtree(self.home, ignore_errors=True)


class Sway(NestedCompositor):
    """sway, which refuses to run as root, as the unprivileged user nobody,
    on an Xvfb of its own through its X11 back end, whose pointer and
    keyboard are the compositor's input: XTEST there reaches the program
    through sway, as a user's input does. (Its seat's own cursor commands
    put the pointer elsewhere without a word to a program that holds it,
    so a press cannot be slid off a button.) Its Xwayland lets root's
    clients in; the command it runs at its start writes down that display
    and sway's socket."""

    OUTPUT = "1280x1024"

    def __init__(self, logs, env):
        import pwd
        user = pwd.getpwnam("nobody")
        self.outer = XServer(logs)
        self.home = tempfile.mkdtemp(prefix="handoff-sway-")
        try:
            runtime = os.path.join(self.home, "runtime")
            os.mkdir(runtime, 0o700)
            for path in (self.home, runtime):
                os.chown(path, user.pw_uid, user.pw_gid)
            found = os.path.join(self.home, "display")
            config = os.path.join(self.home, "config")
            with open(config, "w") as f:
                f.write(f"xwayland enable\noutput X11-1 resolution {self.OUTPUT} position 0 0\n"
                        f"exec sh -c 'xhost +SI:localuser:root >/dev/null && printf \"%s\\n%s\\n\" "
                        f"\"$DISPLAY\" \"$SWAYSOCK\" > {found}.part && mv {found}.part {found}'\n")
            self.child = Child(["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups",
                                "sway", "-c", config],
                               env={"PATH": env.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
                                    "XDG_RUNTIME_DIR": runtime, "DISPLAY": self.outer.display,
                                    "WLR_BACKENDS": "x11", "WLR_X11_OUTPUTS": "1", "WLR_RENDERER": "pixman"},
                               stdout=subprocess.DEVNULL, stderr=_log(logs, "window-manager.log"))
            wait_for("sway to start Xwayland", lambda: os.path.exists(found) or not self.child.running())
            if not self.child.running():
                raise Failure("sway ended before it started Xwayland")
            with open(found) as f:
                display, socket = (f.read().split("\n") + ["", ""])[:2]
        except BaseException:
            self.stop()
            raise
        self.variables = {"DISPLAY": display, "SWAYSOCK": socket}
        self.input_display = self.outer.display


class Weston(NestedCompositor):
    """weston with its desktop shell, on an Xvfb of its own through its X11
    back end, whose pointer and keyboard are the compositor's input: XTEST
    there reaches the program through weston, as a user's input does. The
    program it starts with its Xwayland up writes down that display. The
    Xvfb is larger than weston's output, so that the pointer can enter its
    window, which weston's back end takes no motion from before."""

    OUTPUT = (1280, 1024)

    def __init__(self, logs, env):
        width, height = self.OUTPUT
        self.outer = XServer(logs, ((width + 64, height + 64),))
        self.home = tempfile.mkdtemp(prefix="handoff-weston-")
        try:
            found = os.path.join(self.home, "display")
            report = os.path.join(self.home, "report")
            with open(report, "w") as f:
                f.write(f'#!/bin/sh\nprintf "%s\\n" "$DISPLAY" > {found}.part && mv {found}.part {found}\n'
                        "exec sleep 100000\n")
            os.chmod(report, 0o755)
            config = os.path.join(self.home, "weston.ini")
            with open(config, "w") as f:
                f.write(f"[core]\nxwayland=true\nidle-time=0\n[autolaunch]\npath={report}\n")
            self.child = Child(["weston", "--backend=x11-backend.so", f"--width={width}", f"--height={height}",
                                "--use-pixman", "--socket=wayland-handoff-weston", f"--config={config}"],
                               env=dict(env, DISPLAY=self.outer.display), stdout=subprocess.DEVNULL,
                               stderr=_log(logs, "window-manager.log"))
            wait_for("weston to start Xwayland", lambda: os.path.exists(found) or not self.child.running())
            if not self.child.running():
                raise Failure("weston ended before it started Xwayland")
            with open(found) as f:
                display = f.read().strip()
            outer = dict(env, DISPLAY=self.outer.display)
            window = wait_for("weston's output window", lambda: re.findall(
                r"^\s*(0x[0-9a-f]+) \"Weston Compositor", run("xwininfo", "-root", "-children", env=outer), re.M))
            run("xdotool", "mousemove", str(width + 32), str(height + 32), "mousemove", str(width // 2),
                str(height // 2), env=outer)
            run("xdotool", "windowfocus", window[0], env=outer)
        except BaseException:
            self.stop()
            raise
        self.variables = {"DISPLAY": display}
        self.input_display = self.outer.display


class PrivateDisplay:
    """An X server (or a Wayland compositor with its Xwayland), a session
    bus and the accessibility bus where asked, and a window manager where
    one is named, started in that order and stopped in the reverse one.

    env is the environment they start in (the process's own by default);
    self.env is it with what this display set (self.variables): DISPLAY,
    XAUTHORITY, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS. With several
    screens, DISPLAY names the one given by screen, and the window manager
    runs once on each."""

    def __init__(self, logs, window_manager=None, screens=(SCREEN,), screen=0, bus=False, accessibility=False,
                 auth=False, options=(), env=None):
        self.logs = logs
        self.window_manager = window_manager
        self.screens = tuple(screens)
        self.screen = screen
        self.size = self.screens[screen]
        self.variables = {}
        self.server = None
        self._children = []
        self._managers = []
        self._base = dict(os.environ if env is None else env)
        os.makedirs(logs, exist_ok=True)
        try:
            if window_manager in COMPOSITORS:
                self.size = SCREEN
                made = {"sway": Sway, "weston": Weston}.get(window_manager, Compositor)
                self.server = self._add(made(window_manager, logs, self._base) if made is Compositor
                                        else made(logs, self._base))
                self.variables.update(self.server.variables)
            else:
                self.server = self._add(XServer(logs, self.screens, auth, options))
                self.variables.update(self.server.variables)
                if len(self.screens) > 1:
                    self.variables["DISPLAY"] = f"{self.server.display}.{screen}"
            if bus:
                self.variables.update(self._add(SessionBus(logs, self.env)).variables)
            self.accessibility = self._add(AccessibilityBus(logs, self.env)) if accessibility else None
            if window_manager and window_manager not in COMPOSITORS:
                self.start_window_manager()
            if window_manager:
                self.wait_window_manager()
        except BaseException:
            self.stop()
            raise

    def _add(self, child):
        self._children.append(child)
        return child

    @property
    def env(self):
        return {**self._base, **self.variables}

    def _screen_envs(self):
        if len(self.screens) == 1:
            return [self.env]
        return [dict(self.env, DISPLAY=f"{self.server.display}.{number}") for number in range(len(self.screens))]

    def start_window_manager(self):
        """Starts the window manager (again, after stop_window_manager)."""
        for env in self._screen_envs():
            self._managers.append(WindowManager(self.window_manager, self.logs, env))

    def stop_window_manager(self):
        for manager in self._managers:
            manager.stop()
        self._managers = []

    def wait_window_manager(self):
        for env in self._screen_envs():
            what = f"{self.window_manager} on {env['DISPLAY']}"
            wait_managed(env, what, ewmh=self.window_manager not in WITHOUT_EWMH | WITHOUT_DESKTOPS)
            if self.window_manager in ANSWER_FRAME_REQUEST:
                wait_frame_answers(env, what)

    def window_manager_running(self):
        return all(manager.child.running() for manager in self._managers)

    def stop(self):
        self.stop_window_manager()
        for child in reversed(self._children):
            child.stop()
        self._children = []

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


# The variables of the desktop this runs on, which a private session drops.
DESKTOP_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "XAUTHORITY",
                     "SESSION_MANAGER", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_ACCESSIBILITY",
                     "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP")


def in_private_session(argv, mark, timeout=SESSION_TIMEOUT):
    """Runs argv inside a D-Bus session bus of its own, with a temporary
    HOME and XDG_RUNTIME_DIR, and returns its exit status. The variable mark
    names the temporary HOME, so that argv knows that it runs inside."""
    home = tempfile.mkdtemp(prefix="handoff-e2e-")
    try:
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        env = {name: value for name, value in os.environ.items() if name not in DESKTOP_VARIABLES}
        env.update({"HOME": home, "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache"), "XDG_DATA_HOME": os.path.join(home, ".local/share"),
                    "XDG_CONFIG_DIRS": "/etc/xdg", mark: home})
        # The session's standard error (the bus daemon's notices among it)
        # is shown only when the run fails.
        log_path = os.path.join(home, "session.log")
        status = None
        try:
            with open(log_path, "w") as log:
                bus = SessionBus(home, env, stderr=log)
                try:
                    child = Child(argv, env={**env, **bus.variables}, stderr=log)
                    try:
                        status = child.wait(timeout)
                    finally:
                        child.stop()
                finally:
                    bus.stop()
        finally:
            if status != 0:
                with open(log_path) as f:
                    sys.stderr.write(f.read())
        return status
    finally:
        shutil.rmtree(home, ignore_errors=True)
