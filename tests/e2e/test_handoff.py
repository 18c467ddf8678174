"""handoff end to end: its windows on a real X server under openbox, used
through the pointer, the keys and the window manager's close, read back from
the X server and through the accessibility interface.

run_e2e.py sets PROGRAM, DESKTOP and ACCESSIBILITY before the tests run.
"""

import os
import re
import unittest

import design
import harness
import sampler
from harness import Failure, wait_for

PROGRAM = None
DESKTOP = None
ACCESSIBILITY = None

# Standard error lines the program may print here: none. If Qt has something
# to say in this environment, fix the environment rather than add it here.
ALLOWED_STDERR = []

# The design, as the descriptions give it (design.py reads them): where each
# window's outer frame stands and how big it is (Left, Top, Width, Height),
# its button's place in the client area and the labels with their places.
# The program's behaviour adds the window each button opens and the texts
# that Form2 shows in its last three labels.
OPENS = {"Form1": "Form2", "Form2": "Form3", "Form3": None}
SHOWN_TEXTS = {"Label4": "I ", "Label5": "love ", "Label6": "you  "}
WINDOWS = {
    name: {
        "frame": designed["frame"],
        "button": designed["button"],
        "opens": OPENS[name],
        "labels": {label: (place, SHOWN_TEXTS.get(label, caption))
                   for label, (place, caption) in designed["labels"].items()},
    }
    for name, designed in design.WINDOWS.items()
}
FRESH_TEXTS = {name: text for name, (_, text) in WINDOWS["Form2"]["labels"].items()}
CHANGED_TEXT = "myself"
GTK_LEAKS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "sanitize", "gtk-theme.supp")
# How far a place or size may be off: rounding, a pixel or two.
SLACK = 2


def inside(rect, outer):
    x, y, w, h = rect
    ox, oy, ow, oh = outer
    return ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


class Handoff:
    """One run of the program and the moves a person makes on it."""

    def __init__(self, add_cleanup, scale=None, environment=None):
        """Starts the program; add_cleanup (a test case's addCleanup, say)
        takes what stops it and checks what it printed. environment adds
        variables to the program's own."""
        self.scale = scale or 1
        self.program = harness.Program(DESKTOP, PROGRAM, scale, environment)
        add_cleanup(self._finish)
        self._app = None
        self._placed = set()

    def _finish(self):
        self.program.stop()
        unexpected = [line for line in self.program.stderr().splitlines()
                      if not any(re.search(allowed, line) for allowed in ALLOWED_STDERR)]
        if unexpected:
            raise Failure("handoff printed on standard error:\n  " + "\n  ".join(unexpected))

    # Looking

    def window(self, title):
        """The X id of the one open window with this title, once it has
        first stood where it was designed."""
        return self.placed(title, self.program.window(title))

    def titles(self):
        return self.program.titles()

    def app(self):
        if self._app is None:
            self._app = ACCESSIBILITY.application(self.program.pid)
        return self._app

    def accessible_window(self, title):
        return ACCESSIBILITY.window(self.app(), title)

    def accessible_titles(self):
        return sorted(name for _, name, _ in ACCESSIBILITY.windows(self.app()))

    def accessible_button(self, title):
        caption, _ = WINDOWS[title]["button"]
        for child in ACCESSIBILITY.children(self.accessible_window(title)):
            if ACCESSIBILITY.role(child) == ACCESSIBILITY.PUSH_BUTTON and ACCESSIBILITY.name(child) == caption:
                return child
        raise Failure(f"{title} has no accessible push button named {caption!r}")

    def label(self, name):
        """The text of one of Form2's labels as a screen reader reads it: the
        name of the label that stands at that label's designed place."""
        window = self.accessible_window("Form2")
        wx, wy, _, _ = ACCESSIBILITY.extents(window)
        (left, top), _ = WINDOWS["Form2"]["labels"][name]
        found = [child for child in ACCESSIBILITY.children(window)
                 if ACCESSIBILITY.role(child) == ACCESSIBILITY.LABEL
                 and ACCESSIBILITY.extents(child)[:2] == (wx + left, wy + top)]
        if len(found) != 1:
            raise Failure(f"{len(found)} accessible labels at {name}'s place ({left}, {top}) in Form2")
        return ACCESSIBILITY.name(found[0])

    def labels(self):
        return {name: self.label(name) for name in FRESH_TEXTS}

    def active(self, title):
        """Waits until the window manager reports this window active."""
        window = self.window(title)
        wait_for(f"{title} to be the active window", lambda: DESKTOP.active_window() == window)
        return window

    def focused(self, title):
        """Waits until the window is active and its button has the keyboard."""
        self.active(title)
        button = self.accessible_button(title)
        wait_for(f"the button of {title} to have the keyboard focus",
                 lambda: "focused" in ACCESSIBILITY.states(button))

    # Placed: the windows seen at their designed frame, as the program
    # itself sees its place, by X id.

    def placed(self, title, window):
        """Waits, the first time for each window, until it stands where a
        person would first click it: at its designed frame (scaled), with
        the program's own idea of its place the same as the X server's. A
        window that the window manager still has to frame and move, or that
        the program still has to fit to its frame, moves under a click
        aimed at where it stood a moment before. Later moves (a maximize,
        say) are the user's and are not waited out."""
        if window in self._placed:
            return window
        designed = tuple(round(self.scale * v) for v in WINDOWS[title]["frame"])

        def where():
            # Under a tiling window manager the frame is its own.
            frame = None if DESKTOP.tiling else DESKTOP.frame_geometry(window)
            client = DESKTOP.client_geometry(window)
            seen = ACCESSIBILITY.extents(self.accessible_window(title))
            near = (DESKTOP.tiling or all(abs(a - e) <= SLACK for a, e in zip(frame, designed))) and \
                all(abs(a - e) <= SLACK for a, e in zip(seen, client))
            return near or (frame, client, seen)

        try:
            wait_for(f"{title} to stand at its frame {designed}", lambda: where() is True)
        except Failure as failure:
            raise Failure(f"{failure}; frame, client area and the program's idea of it: {where()}") from None
        self.on_screen(title, window)
        self._placed.add(window)
        return window

    def button_rect(self, title, window):
        """The window's button and its own background around it, in its
        client area."""
        _, (left, top, width, height) = WINDOWS[title]["button"]
        _, _, client_width, client_height = DESKTOP.client_geometry(window)
        x, y = max(0, round(self.scale * left) - 2), max(0, round(self.scale * top) - 2)
        return (x, y, min(client_width - x, round(self.scale * width) + 4),
                min(client_height - y, round(self.scale * height) + 4))

    def on_screen(self, title, window):
        """Waits until the screen shows the window's button as the window
        has drawn it, as a person sees a window before clicking it. A
        compositing window manager shows a window some while after the X
        server has it mapped and in place (mutter 48 under load, a few
        hundred milliseconds: until it has painted it, and the program
        has drawn after being fitted), and meanwhile takes a click there
        for what it shows: mutter 48 drops one that meets no window in its
        own picture, and it sees every click first, through a grab it
        keeps on each client window. The window must be the top one there.
        Under a Wayland compositor the root window is not the screen."""
        if DESKTOP.wayland:
            return
        rect = self.button_rect(title, window)
        try:
            wait_for(f"the screen to show {title}'s button as the window has it",
                     lambda: DESKTOP.shows(window, rect) is None)
        except Failure as failure:
            raise Failure(f"{failure}; {DESKTOP.shows(window, rect)}") from None

    def seen(self, title, window):
        """Where the window's button stands on the screen, and what the window
        holds there now, for off_screen."""
        if DESKTOP.wayland:
            return None
        return DESKTOP.on_screen(window, self.button_rect(title, window))

    def off_screen(self, title, seen):
        """Waits until the screen no longer shows the button of a window
        that has gone as it showed it (seen): a compositor shows a window a
        while after it has gone, fading, and a window of the same program
        opened in its place meanwhile looks the same, so that the screen
        would seem to show that one before the compositor does."""
        if seen is None:
            return
        place, colours = seen
        wait_for(f"the screen to stop showing {title} at {place}",
                 lambda: DESKTOP.unlike_screen(place, colours) is not None)

    # Doing

    def button_point(self, title, window=None):
        """The middle of the window's button, on the screen: the client area
        as the X server has it, plus the button's designed place."""
        x, y, _, _ = DESKTOP.client_geometry(window or self.window(title))
        _, (left, top, width, height) = WINDOWS[title]["button"]
        return (x + round(self.scale * (left + width / 2)), y + round(self.scale * (top + height / 2)))

    def click(self, title, window=None):
        DESKTOP.click(*self.button_point(title, window))

    def open_from(self, title):
        """Clicks the window's button and returns the window it opens."""
        self.click(title)
        return self.window(WINDOWS[title]["opens"])

    def close(self, title):
        """Closes the window through the window manager and waits until it has
        gone, from the screen too."""
        window = self.window(title)
        frame = DESKTOP.top_level(window)
        seen = self.seen(title, window)
        DESKTOP.close(window)
        self.program.wait_gone(window, frame)
        self.off_screen(title, seen)

    def settle(self, title):
        """Returns once the program has handled all the input sent so far and
        the window manager what the program asked of it. The pointer presses
        the button of the window and holds it until the program shows it
        pressed, then slides off and lets go, which clicks nothing. The window
        manager is synchronised before, so that what it was asked (a close,
        say) has reached the program, and after, so that what the program
        asked in the meantime (a new size, say) has been done."""
        DESKTOP.sync_window_manager()
        window = self.window(title)
        button = self.accessible_button(title)
        x, y = self.button_point(title, window)
        cx, cy, _, _ = DESKTOP.client_geometry(window)
        DESKTOP.move_pointer(x, y, "mousedown", "1")
        try:
            wait_for(f"the button of {title} to show the press",
                     lambda: "pressed" in ACCESSIBILITY.states(button))
        finally:
            DESKTOP.move_pointer(cx + 2, cy + 2)
            wait_for(f"the button of {title} to show the press withdrawn",
                     lambda: "pressed" not in ACCESSIBILITY.states(button))
            DESKTOP.mouse_up()
        DESKTOP.sync_window_manager()

    def measure(self):
        """Opens the windows one over the other and measures each once it
        has settled: its outer frame and client area from the X server, its
        accessible role and extents, and its controls' rectangles relative
        to the client area, by (role, name). Reaching each next window by a
        click at its button's designed place, scaled, checks that place on
        the screen too. Closes them again and ends the program."""
        measured = {}
        for title in ("Form1", "Form2", "Form3"):
            window = self.window(title)
            self.settle(title)
            client = DESKTOP.client_geometry(window)
            cx, cy, _, _ = client
            accessible = self.accessible_window(title)
            controls = {}
            for child in ACCESSIBILITY.children(accessible):
                key = (ACCESSIBILITY.role(child), ACCESSIBILITY.name(child))
                if key in controls:
                    raise Failure(f"two controls {key} in {title}")
                x, y, w, h = ACCESSIBILITY.extents(child)
                controls[key] = (x - cx, y - cy, w, h)
            measured[title] = {"frame": DESKTOP.frame_geometry(window), "client": client,
                               "role": ACCESSIBILITY.role(accessible), "extents": ACCESSIBILITY.extents(accessible),
                               "controls": controls}
            if WINDOWS[title]["opens"]:
                self.open_from(title)
        for title in ("Form3", "Form2"):
            self.close(title)
        self.end()
        return measured

    def end(self):
        """Closes Form1, which must end the program with status 0, and waits
        until it has gone from the screen."""
        window = self.window("Form1")
        seen = self.seen("Form1", window)
        DESKTOP.close(window)
        status = self.program.wait_exit()
        if status != 0:
            raise Failure(f"handoff ended with status {status} after Form1 was closed")
        self.off_screen("Form1", seen)


class Layout(unittest.TestCase):
    """Each window and control where the design puts it, as the X server and
    a screen reader see it."""

    def test_windows_and_controls_stand_where_designed(self):
        measured = Handoff(self.addCleanup).measure()
        for title, design in WINDOWS.items():
            with self.subTest(window=title):
                found = measured[title]
                self.assertEqual(found["frame"], design["frame"], f"{title}'s outer frame (left, top, width, height)")
                self.assertIn(found["role"], ACCESSIBILITY.WINDOW_ROLES, f"{title}'s accessible role")
                self.assertEqual(found["extents"], found["client"], f"{title}'s accessible extents")

                caption, place = design["button"]
                expected = {(ACCESSIBILITY.PUSH_BUTTON, caption): place}
                expected.update({(ACCESSIBILITY.LABEL, text): (left, top) for (left, top), text in design["labels"].values()})
                self.assertEqual(set(found["controls"]), set(expected), f"{title}'s controls (role, name)")
                _, _, width, height = found["client"]
                for key, rect in found["controls"].items():
                    self.assertEqual(rect[:len(expected[key])], expected[key], f"{key}'s place in {title}")
                    self.assertTrue(inside(rect, (0, 0, width, height)),
                                    f"{key} at {rect} lies outside {title}'s client area {width}x{height}")


class Road(unittest.TestCase):
    """The road of use with the pointer and the close box."""

    def test_road_of_use(self):
        handoff = Handoff(self.addCleanup)
        handoff.active("Form1")

        # 1, 2: Call Form2 opens Form2, active
        handoff.open_from("Form1")
        handoff.active("Form2")

        # 3: Form1 is blocked; Form2 shows its texts
        handoff.click("Form1")
        handoff.settle("Form2")
        self.assertEqual(handoff.titles(), ["Form1", "Form2"], "after clicking Call Form2 beneath Form2")
        self.assertEqual(handoff.labels(), FRESH_TEXTS)

        # 4: call Form3 opens Form3
        handoff.open_from("Form2")
        handoff.active("Form3")

        # 5: the change does not show while Form3 is open
        handoff.click("Form3")
        handoff.settle("Form3")
        self.assertEqual(handoff.label("Label6"), FRESH_TEXTS["Label6"], "Label6 while Form3 is open")

        # 6, 7: once Form3 has closed, Label6 shows it, and Form2 is active
        handoff.close("Form3")
        wait_for("Label6 to show the change", lambda: handoff.label("Label6") == CHANGED_TEXT)
        handoff.active("Form2")

        # 8: closing Form2 gives Form1 back, active and enabled
        handoff.close("Form2")
        handoff.focused("Form1")
        self.assertLessEqual({"enabled", "sensitive"},
                             ACCESSIBILITY.states(handoff.accessible_button("Form1")))
        self.assertEqual(handoff.titles(), ["Form1"])

        # 9
        handoff.end()

    def test_texts_across_windows(self):
        """A fresh Form2 each time; the third text changes only through
        Form3's button and stays changed across another Form3."""
        handoff = Handoff(self.addCleanup)
        handoff.open_from("Form1")

        # Form3 closed without its button leaves "you  "; opening the next
        # Form3 makes sure that Form2 has shown what it had to show by then.
        handoff.open_from("Form2")
        handoff.close("Form3")
        handoff.open_from("Form2")
        self.assertEqual(handoff.label("Label6"), FRESH_TEXTS["Label6"], "after a Form3 closed without its button")

        handoff.click("Form3")
        handoff.close("Form3")
        wait_for("Label6 to show the change", lambda: handoff.label("Label6") == CHANGED_TEXT)

        handoff.open_from("Form2")
        handoff.close("Form3")
        handoff.open_from("Form2")
        self.assertEqual(handoff.label("Label6"), CHANGED_TEXT, "after another Form3 closed without its button")
        handoff.close("Form3")

        handoff.close("Form2")
        first = None
        for _ in range(2):
            second = handoff.open_from("Form1")
            self.assertNotEqual(second, first, "Form2 is a new window each time")
            self.assertEqual(handoff.labels(), FRESH_TEXTS, "a fresh Form2")
            first = second
            handoff.close("Form2")
        handoff.end()


class Modality(unittest.TestCase):
    """While a modal window is open, the windows beneath take nothing: not
    the pointer, not the window manager's close, not a screen reader's
    press, and the keyboard cannot be moved to them. Once it closes, the
    window beneath is active and takes the pointer again."""

    CASES = [
        # the modal window, the windows beneath it
        ("Form2", ["Form1"]),
        ("Form3", ["Form2", "Form1"]),
    ]

    def test_windows_beneath_refuse_input(self):
        for modal, beneath in self.CASES:
            with self.subTest(modal=modal):
                handoff = Handoff(self.addCleanup)
                opened = ["Form1"]
                while opened[-1] != modal:
                    handoff.open_from(opened[-1])
                    opened.append(WINDOWS[opened[-1]]["opens"])
                ids = {title: handoff.window(title) for title in opened}
                accessible_before = handoff.accessible_titles()

                for title in beneath:
                    handoff.click(title)
                    DESKTOP.close(ids[title])
                    ACCESSIBILITY.press(handoff.accessible_button(title))
                handoff.settle(modal)

                self.assertEqual(handoff.titles(), sorted(opened), f"windows after input beneath {modal}")
                self.assertEqual({title: handoff.window(title) for title in opened}, ids, "the same windows")
                self.assertEqual(handoff.accessible_titles(), accessible_before, "accessible windows")
                self.assertEqual(handoff.labels(), FRESH_TEXTS, f"Form2's texts after input beneath {modal}")

                # Asking the window manager for a window beneath, as a taskbar
                # does, leaves the keyboard with the modal window: Space then
                # presses the modal window's button.
                for title in beneath:
                    harness.run("wmctrl", "-i", "-a", hex(ids[title]))
                DESKTOP.sync_window_manager()
                handoff.focused(modal)
                DESKTOP.key("space")
                over = WINDOWS[modal]["opens"]
                if over:
                    handoff.window(over)
                    self.assertEqual(handoff.titles(), sorted(opened + [over]), "after Space")
                    handoff.close(over)

                # Closing the modal window hands the activation down, and the
                # window beneath takes the pointer again.
                handoff.close(modal)
                if not over:
                    # Only Form3's own button changes the text.
                    wait_for("Label6 to show the change", lambda: handoff.label("Label6") == CHANGED_TEXT)
                below = opened[-2]
                handoff.active(below)
                reopened = handoff.open_from(below)
                self.assertNotEqual(reopened, ids[modal])
                for title in reversed(opened[1:]):
                    handoff.close(title)
                handoff.active("Form1")
                handoff.end()


class Keyboard(unittest.TestCase):
    """The keyboard alone walks the road: Tab keeps the focus on each
    window's one button, Space or Enter presses it, Alt+F4 closes."""

    PRESS_KEYS = ["space", "Return"]

    def test_keyboard_alone(self):
        for press in self.PRESS_KEYS:
            with self.subTest(press=press):
                handoff = Handoff(self.addCleanup)
                for title in ("Form1", "Form2", "Form3"):
                    handoff.focused(title)
                    DESKTOP.key("Tab", "shift+Tab", "Tab", press)
                    if WINDOWS[title]["opens"]:
                        handoff.window(WINDOWS[title]["opens"])
                for title, below in (("Form3", "Form2"), ("Form2", "Form1")):
                    window = handoff.window(title)
                    frame = DESKTOP.top_level(window)
                    DESKTOP.key("alt+F4")
                    handoff.program.wait_gone(window, frame)
                    handoff.focused(below)
                    if below == "Form2":
                        # Form3's button was pressed by the key, so the change shows.
                        wait_for("Label6 to show the change", lambda: handoff.label("Label6") == CHANGED_TEXT)
                DESKTOP.key("alt+F4")
                self.assertEqual(handoff.program.wait_exit(), 0, "exit status after Alt+F4 on Form1")


class Accessibility(unittest.TestCase):
    """A screen reader reads the windows and presses the buttons."""

    def test_screen_reader_reads_and_presses(self):
        handoff = Handoff(self.addCleanup)
        form1 = handoff.accessible_window("Form1")
        self.assertIn(ACCESSIBILITY.role(form1), ACCESSIBILITY.WINDOW_ROLES)

        ACCESSIBILITY.press(handoff.accessible_button("Form1"))
        handoff.window("Form2")
        self.assertIn(ACCESSIBILITY.role(handoff.accessible_window("Form2")), ACCESSIBILITY.WINDOW_ROLES)

        # Pressing Call Form2 again while Form2 is open opens nothing.
        ACCESSIBILITY.press(handoff.accessible_button("Form1"))
        handoff.settle("Form2")
        self.assertEqual(handoff.accessible_titles(), ["Form1", "Form2"])
        self.assertEqual(handoff.titles(), ["Form1", "Form2"])

        self.assertEqual(handoff.labels(), FRESH_TEXTS)
        ACCESSIBILITY.press(handoff.accessible_button("Form2"))
        handoff.window("Form3")
        ACCESSIBILITY.press(handoff.accessible_button("Form3"))
        self.assertEqual(handoff.label("Label6"), FRESH_TEXTS["Label6"], "Label6 while Form3 is open")
        handoff.close("Form3")
        wait_for("Label6 to show the change", lambda: handoff.label("Label6") == CHANGED_TEXT)
        handoff.close("Form2")
        handoff.end()

    def test_one_application_on_gnome(self):
        # On GNOME the toolkit takes its look from GTK, which must not put
        # an empty application of the same name before the screen reader.
        # GTK's own leaks are let through (the file says which, and why).
        leaks = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"), f"suppressions={GTK_LEAKS}"]))
        handoff = Handoff(self.addCleanup, environment={"XDG_CURRENT_DESKTOP": "GNOME", "LSAN_OPTIONS": leaks})

        def registered():
            found = [(app.name, app.childCount) for app in ACCESSIBILITY.applications(handoff.program.pid)]
            return found if any(windows for _, windows in found) else None
        applications = wait_for("the program's windows on the accessibility bus", registered)
        with open(f"/proc/{handoff.program.pid}/maps") as maps:
            self.assertIn("libgtk-3.so", maps.read(), "the toolkit did not start GTK for its GNOME theme")
        self.assertEqual(applications, [("handoff", 1)])
        handoff.end()


class HighDpi(unittest.TestCase):
    """Under Qt's scale factor the windows and all their controls scale as a
    whole, and every control stays within its window's client area."""

    FACTORS = [1.5, 2]

    def scaling_faults(self, what, actual, reference, factor):
        expected = tuple(round(factor * v, 1) for v in reference)
        if len(actual) == len(expected) and all(abs(a - e) <= SLACK for a, e in zip(actual, expected)):
            return []
        return [f"{what}: {actual}, expected about {expected} = {factor} x {reference}"]

    def test_windows_scale_as_a_whole(self):
        reference = Handoff(self.addCleanup).measure()
        for factor in self.FACTORS:
            with self.subTest(factor=factor):
                scaled = Handoff(self.addCleanup, factor).measure()
                faults = []
                for title in ("Form1", "Form2", "Form3"):
                    faults += self.scaling_faults(f"{title}'s outer frame", scaled[title]["frame"],
                                                  WINDOWS[title]["frame"], factor)
                    _, _, width, height = scaled[title]["client"]
                    self.assertEqual(set(scaled[title]["controls"]), set(reference[title]["controls"]))
                    for key, rect in sorted(scaled[title]["controls"].items()):
                        if not inside(rect, (0, 0, width, height)):
                            faults.append(f"{title} {key} at {rect} lies outside the client area {width}x{height}")
                        faults += self.scaling_faults(f"{title} {key} in the client area", rect,
                                                      reference[title]["controls"][key], factor)
                if faults:
                    self.fail(f"at scale {factor}:\n  " + "\n  ".join(faults))


class Geometry(unittest.TestCase):
    """Each window comes out at its designed frame at once, and from then on
    the user and the window manager have it: maximize and fullscreen work
    and give the designed frame back, and a window manager that replaces
    another leaves the windows where they were."""

    def near(self, actual, expected):
        return all(abs(a - e) <= SLACK for a, e in zip(actual, expected))

    def frames(self, handoff, titles):
        return {title: DESKTOP.frame_geometry(handoff.window(title)) for title in titles}

    def test_windows_come_out_where_designed(self):
        """From the window's creation on, no place or size but the designed
        one is drawn. Where the window manager tells the frame before the
        map, or an earlier run saw its frames, the X server never has a
        window anywhere else either, but the first of a run the window
        manager tells nothing before its map."""
        # An earlier run, on its way through every window, leaves what it saw
        # of the window manager's frames in the user's cache, by the name the
        # window manager gives.
        earlier = Handoff(self.addCleanup)
        for title, design in WINDOWS.items():
            if design["opens"]:
                earlier.open_from(title)
        for title in reversed(list(WINDOWS)[1:]):
            earlier.close(title)
        earlier.end()
        memory = os.path.join(os.environ["XDG_CACHE_HOME"], "handoff", "window-frames")
        remembered = os.path.exists(memory) and bool(open(memory).read().strip())
        watch = sampler.Sampler({title: (left, top + height // 2) for title, design in WINDOWS.items()
                                 for left, top, width, height in [design["button"][1]]},
                                extents_from_tree=DESKTOP.tree is not None)
        try:
            handoff = Handoff(self.addCleanup)
            # Each next window opens over the last once that one shows its
            # drawing, which it then hides.
            for title, design in WINDOWS.items():
                handoff.window(title)
                wait_for(f"{title} to show the program's drawing", lambda: watch.shows_edge(title))
                if design["opens"]:
                    handoff.open_from(title)
            handoff.settle("Form3")
            final = {title: DESKTOP.frame_extents(handoff.window(title)) for title in WINDOWS}
        finally:
            watch.stop("Form3")
        tracks = watch.by_title()
        answers = DESKTOP.window_manager in harness.ANSWER_FRAME_REQUEST
        for title, design in WINDOWS.items():
            # The first window of a run may be made before the window
            # manager's answer has come (mutter's, on a loaded machine): it
            # is fitted before it is drawn. The windows after it are made
            # with the frame known. After the earlier run, each is made for
            # the frame it remembered where the window manager answers
            # nothing before the map, or answers what its frame then belies
            # (mutter 48, 0,0,0,0): at its size, though the window manager
            # may still show it elsewhere first, undrawn (KWin and KWin on
            # Wayland at 0,0, awesome where it overlaps no other window,
            # fvwm some pixels down, now and then, on a loaded machine).
            exact = answers and title != "Form1"
            sized = exact or remembered
            with self.subTest(window=title):
                track = tracks.get(title)
                self.assertIsNotNone(track, f"{title} was not seen being made")
                self.assertIsNotNone(track.drawn, f"{title} was never drawn")
                left, right, top, bottom = final[title]
                x, y, width, height = design["frame"]
                client = (x + left, y + top, width - left - right, height - top - bottom)
                # Where the screen shows a window at its place before the X
                # server has it there, its first samples at 0,0 are not seen.
                unseen = set()
                if DESKTOP.window_manager in harness.PLACED_ON_SCREEN_FIRST:
                    for when, viewable, framed, _, _ in track.samples:
                        if viewable and framed and when not in track.at_origin:
                            break
                        unseen.add(when)
                faults = []
                for when, viewable, framed, rect, extents in track.samples:
                    if when in unseen:
                        continue
                    state = f"at {when:.3f} s ({'drawn' if when >= track.drawn else 'not drawn yet'}, " \
                            f"{'viewable' if viewable else 'not viewable'}, {'framed' if framed else 'unframed'}): " \
                            f"client {rect}, extents {extents}"
                    if viewable and when >= track.drawn and not (
                            extents and self.near(sampler.outer(rect, extents), design["frame"])):
                        faults.append("drawn elsewhere " + state)
                    elif exact and not self.near(rect if viewable else rect[2:], client if viewable else client[2:]):
                        faults.append("placed elsewhere " + state)
                if sized:
                    faults += [f"sized {size} on its way to {client[2:]}" for size in track.sizes
                               if not self.near(size, client[2:])]
                self.assertFalse(faults, f"{title}, designed client {client}, first drawn at "
                                 f"{track.drawn:.3f} s, {len(faults)} faults:\n  " + "\n  ".join(faults[:10]))

    STATES = [
        # what is asked, and the frame it gives, from the screen's size
        ("maximized_vert,maximized_horz", lambda width, height, frame: frame[2] >= width - 4),
        ("fullscreen", lambda width, height, frame: frame[2:] == (width, height)),
    ]

    def test_maximize_and_fullscreen_give_the_frame_back(self):
        handoff = Handoff(self.addCleanup)
        window = handoff.active("Form1")
        designed = WINDOWS["Form1"]["frame"]
        width, height = DESKTOP.size
        supported = DESKTOP.supported()
        for state, fills in self.STATES:
            with self.subTest(state=state):
                hints = {"_NET_WM_STATE_" + name.upper() for name in state.split(",")}
                if not hints <= supported:
                    self.skipTest(f"{DESKTOP.window_manager} has no {', '.join(sorted(hints - supported))}")
                harness.run("wmctrl", "-i", "-r", hex(window), "-b", "add," + state)
                wait_for(f"Form1 to be {state}", lambda: fills(width, height, DESKTOP.frame_geometry(window)))
                handoff.settle("Form1")
                self.assertTrue(fills(width, height, DESKTOP.frame_geometry(window)),
                                f"Form1 {state}, after a while: {DESKTOP.frame_geometry(window)}")
                harness.run("wmctrl", "-i", "-r", hex(window), "-b", "remove," + state)
                if state in harness.BACK_ELSEWHERE.get(DESKTOP.window_manager, ()):
                    wait_for(f"Form1 to come back from {state} at its size",
                             lambda: self.near(DESKTOP.frame_geometry(window)[2:], designed[2:]))
                    handoff.settle("Form1")
                    if not self.near(DESKTOP.frame_geometry(window), designed):
                        self.skipTest(f"{DESKTOP.window_manager} puts a window back from {state} elsewhere, "
                                      f"whatever the program: {DESKTOP.frame_geometry(window)}")
                wait_for(f"Form1 to come back from {state}",
                         lambda: self.near(DESKTOP.frame_geometry(window), designed))
                handoff.settle("Form1")
                self.assertTrue(self.near(DESKTOP.frame_geometry(window), designed),
                                f"Form1 back from {state}: {DESKTOP.frame_geometry(window)}")
        handoff.end()

    def test_window_manager_replaced(self):
        if DESKTOP.wayland:
            self.skipTest("the compositor is the display server; it cannot be replaced under the windows")
        handoff = Handoff(self.addCleanup)
        handoff.open_from("Form1")
        handoff.open_from("Form2")
        handoff.settle("Form3")
        clients = {title: DESKTOP.client_geometry(handoff.window(title)) for title in WINDOWS}
        DESKTOP.stop_window_manager()
        DESKTOP.start_window_manager()
        DESKTOP.wait_window_manager()
        # The one on top, as the new window manager shows it.
        handoff.on_screen("Form3", handoff.window("Form3"))
        handoff.settle("Form3")
        for title in WINDOWS:
            with self.subTest(window=title):
                window = handoff.window(title)
                self.assertTrue(self.near(DESKTOP.client_geometry(window), clients[title]),
                                f"{title}'s client area {DESKTOP.client_geometry(window)}, before {clients[title]}")
                self.assertTrue(self.near(DESKTOP.frame_geometry(window), WINDOWS[title]["frame"]),
                                f"{title}'s frame {DESKTOP.frame_geometry(window)}")
        # Still the modal road: Form3 on top takes the pointer, Form1 does not.
        handoff.click("Form1")
        handoff.close("Form3")
        handoff.close("Form2")
        handoff.active("Form1")
        handoff.end()


if __name__ == "__main__":
    unittest.main()
