#!/usr/bin/python3
"""handoff through a screen reader: what Orca speaks as a user who cannot
see the screen walks the road with the keyboard, and what the accessibility
bus tells every screen reader when a window's texts change.

    test_screen_reader.py --program build/bin/handoff [TestClass[.test_name] ...]

Like run_e2e.py, it starts itself again inside a D-Bus session of its own,
where it starts Xvfb, the accessibility bus and openbox, and Orca for the
tests that hear it.
"""

import argparse
import os
import re
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # leave the source tree as it is
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from gi.repository import GLib  # noqa: E402

import harness  # noqa: E402
from harness import wait_for  # noqa: E402

PROGRAM = None
DESKTOP = None
# What Qt 6.8's accessibility bridge prints while Orca 48 listens: that
# Orca asked about an object of a window that has closed, or for an event
# that the bridge does not send.
TOOLKIT_NOTES = [r'^qt\.accessibility\.atspi: Could not find accessible on path:\s+"/org/a11y/atspi/accessible/\d+"$',
                 r'^qt\.accessibility\.atspi: Subscription string not handled: "Window:Destroy:"$']


class Program(harness.Program):
    """handoff started as a user starts it: accessible because the desktop
    says that a screen reader runs, not because it is forced to be."""

    def __init__(self, desktop, path):
        self.desktop = desktop
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        self.stderr_path = os.path.join(desktop.logs, "handoff-orca.stderr")
        self._stderr = open(self.stderr_path, "w+")
        self.child = harness.Child([path], env=env, stderr=self._stderr, stdout=subprocess.DEVNULL)
        self.pid = self.child.pid


class Orca(unittest.TestCase):
    maxDiff = None
    """What Orca speaks as each window becomes active: its name, its role
    and what its labels show, then the focused button; each once. The keys
    are echoed, as Orca does by default."""

    # What the user does, what Orca echoes of it, and the window that then
    # becomes active: its caption, the description that gives what its
    # labels show, and the caption of the button that has the focus.
    ROAD = [
        ("when Form1 opens", [], [], "Form1", None, "Call Form2"),
        ("when Form2 opens", ["space"], ["space"], "Form2", "x: I, y: love, z: you.", "call Form3"),
        ("when Form3 opens", ["space"], ["space"], "Form3", None, "Yuo Change Myself"),
        ("when Form3 is closed after its button was pressed", ["space", "alt+F4"], ["space", "left alt"],
         "Form2", "x: I, y: love, z: myself.", "call Form3"),
        ("when Form2 is closed", ["alt+F4"], ["left alt"], "Form1", None, "Call Form2"),
    ]

    @staticmethod
    def heard(version, spoken, keys, echo, window, description, button):
        """Each way that this Orca speaks one step: all of it, up to the
        focused button. Orca 43 speaks the window's caption and role, then
        its description. Orca 48 speaks them as one utterance, without a
        full stop when there is no description, and echoes F4 as well,
        before or after the window. When a window closes on a key, Orca 48
        may find the window beneath active before it hears of its
        activation (its key handling looks at the windows first) and then
        speaks only that window's caption, as the context of the focused
        button."""
        frame, pushed = f"{window} {spoken['frame']}", f"{button} {spoken['button']}."
        if version < 48:
            return [echo + [f"{frame}."] + ([description] if description else []) + [pushed]]
        windows = [f"{frame} {description}" if description else frame]
        if "alt+F4" not in keys:
            return [echo + windows + [pushed]]
        windows.append(window)
        return [echo + said + [pushed] for shown in windows for said in (["F4", shown], [shown, "F4"])]

    def test_road_heard(self):
        roles = atspi().Role
        spoken = {"frame": spoken_role(roles.FRAME), "button": spoken_role(roles.PUSH_BUTTON)}
        version = orca_version()
        orca = harness.ScreenReader(DESKTOP)
        self.addCleanup(orca.stop)
        heard = len(orca.utterances())
        program = Program(DESKTOP, PROGRAM)
        self.addCleanup(program.stop)
        for when, keys, *step in self.ROAD:
            accepted = self.heard(version, spoken, keys, *step)
            if keys:
                DESKTOP.key(*keys)
            last = accepted[0][-1]

            def probe():
                new = orca.utterances()[heard:]
                return new if last in new else None
            try:
                new = wait_for(f"Orca to speak {last!r} {when}", probe)
            except harness.Failure as failure:
                raise harness.Failure(f"{failure}; heard since: {orca.utterances()[heard:]}") from None
            heard += len(new)
            twice = sorted({text for text in new if new.count(text) > 1})
            self.assertFalse(twice, f"spoken more than once {when}: {twice} in {new}")
            self.assertIn(new, accepted, f"Orca {version} {when}")

        DESKTOP.key("alt+F4")
        status = program.wait_exit()
        printed = [line for line in program.stderr().splitlines()
                   if not any(re.search(allowed, line) for allowed in TOOLKIT_NOTES)]
        self.assertEqual((status, printed), (0, []), "exit status and standard error after Alt+F4 on Form1")


def atspi():
    """libatspi, imported once the desktop's accessibility bus runs."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    return Atspi


def orca_version():
    """Orca's major version, from what it prints ("Orca version 48.1, ...",
    or "43.1")."""
    found = re.search(r"(\d+)\.\d+", harness.run("orca", "--version"))
    if not found:
        raise harness.Failure("orca --version gave no version")
    return int(found.group(1))


def spoken_role(role):
    """What Orca calls a role: at-spi2-core's name for it, which Orca 48 takes
    from there and Orca 43 from the program, which gives the same. The name
    changes between releases (2.46's "push button" is 2.56's "button"); the
    role does not."""
    names = atspi()
    return getattr(names, "role_get_localized_name", names.role_get_name)(role)


class Bus(unittest.TestCase):
    """What the accessibility bus gives every screen reader of Form2: each
    letter is the label of the text beside it, and the window's description
    changes with its texts and the bus says so, so that what a screen reader
    keeps of it stays true."""

    def setUp(self):
        # Listened for before the program starts, which learns then what
        # is listened for: the windows whose description changed.
        self.told = []
        listener = atspi().EventListener.new(lambda event: self.told.append(event.source.get_name()))
        listener.register("object:property-change:accessible-description")
        self.addCleanup(listener.deregister, "object:property-change:accessible-description")

        self.accessibility = harness.Accessibility()
        self.program = harness.Program(DESKTOP, PROGRAM)
        self.addCleanup(self.program.stop)
        self.app = self.accessibility.application(self.program.pid)
        self.press("Form1")
        self.form2 = self.accessibility.window(self.app, "Form2")

    def press(self, title):
        def probe():
            buttons = [child for _, name, window in self.accessibility.windows(self.app) if name == title
                       for child in self.accessibility.children(window)
                       if self.accessibility.role(child) == self.accessibility.PUSH_BUTTON]
            return buttons[0] if len(buttons) == 1 else None
        self.accessibility.press(wait_for(f"the button of {title}", probe))

    def told_since(self, count):
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        return self.told[count:]

    def test_letters_label_their_texts(self):
        kinds = atspi().RelationType

        def related(label, kind):
            return sorted(self.accessibility.name(relation.get_target(i)) for relation in label.get_relation_set()
                          if relation.get_relation_type() == kind for i in range(relation.get_n_targets()))
        found = {self.accessibility.name(child): (related(child, kinds.LABEL_FOR), related(child, kinds.LABELLED_BY))
                 for child in self.accessibility.children(self.form2) if self.accessibility.role(child) == self.accessibility.LABEL}
        self.assertEqual(found, {"x": (["I "], []), "y": (["love "], []), "z": (["you  "], []),
                                 "I ": ([], ["x"]), "love ": ([], ["y"]), "you  ": ([], ["z"])})

    def test_description_change_is_told(self):
        self.assertEqual(self.form2.get_description(), "x: I, y: love, z: you")
        self.press("Form2")
        self.press("Form3")
        count = len(self.told_since(0))
        DESKTOP.close(self.program.window("Form3"))
        wait_for("the bus to tell that Form2's description changed", lambda: "Form2" in self.told_since(count))
        self.assertEqual(self.form2.get_description(), "x: I, y: love, z: myself")


def main():
    global PROGRAM, DESKTOP
    args = harness.runner_arguments(argparse.ArgumentParser())

    if not os.environ.get(harness.INNER_MARK):
        return harness.in_private_session(
            [sys.executable, os.path.abspath(__file__), "--program", args.program, *args.tests])

    PROGRAM = args.program
    DESKTOP = harness.Desktop()
    try:
        module = sys.modules[__name__]
        loader = unittest.TestLoader()
        suite = loader.loadTestsFromNames(args.tests, module) if args.tests else loader.loadTestsFromModule(module)
        return harness.run_suite(suite, DESKTOP)
    finally:
        DESKTOP.stop()


if __name__ == "__main__":
    sys.exit(main())
