"""handoff end to end, off the road: a window destroyed by another client,
and a key held down.

run_e2e.py sets PROGRAM, DESKTOP and ACCESSIBILITY in test_handoff before
the tests run.
"""

import time
import unittest

import harness
from harness import wait_for
from test_handoff import CHANGED_TEXT, FRESH_TEXTS, Handoff


def destroy(window):
    """What another client does to a window it does not own, as `xdotool
    windowclose` does: XDestroyWindow, no request to the window manager."""
    harness.run("xdotool", "windowclose", str(window))


class Robustness(unittest.TestCase):
    """Another client destroys a window; a key is held down."""

    def test_modal_window_destroyed_by_another_client(self):
        """A destroyed modal window counts as closed: the road goes on from
        the window beneath, which takes the pointer again."""
        handoff = Handoff(self.addCleanup)
        handoff.open_from("Form1")
        form3 = handoff.open_from("Form2")
        handoff.click("Form3")
        handoff.settle("Form3")

        frame = handoff.program.desktop.top_level(form3)
        destroy(form3)
        handoff.program.wait_gone(form3, frame)
        wait_for("Label6 to show the change", lambda: handoff.label("Label6") == CHANGED_TEXT)
        handoff.active("Form2")
        again = handoff.open_from("Form2")
        self.assertNotEqual(again, form3, "Form3 is a new window")
        handoff.close("Form3")

        form2 = handoff.window("Form2")
        frame = handoff.program.desktop.top_level(form2)
        destroy(form2)
        handoff.program.wait_gone(form2, frame)
        handoff.focused("Form1")
        self.assertEqual(handoff.titles(), ["Form1"])
        handoff.open_from("Form1")
        self.assertEqual(handoff.labels(), FRESH_TEXTS, "a fresh Form2")
        handoff.close("Form2")
        handoff.end()

    def test_main_window_destroyed_by_another_client(self):
        handoff = Handoff(self.addCleanup)
        destroy(handoff.window("Form1"))
        self.assertEqual(handoff.program.wait_exit(), 0, "exit status once Form1 was destroyed")

    HELD_KEYS = ["Return", "KP_Enter", "space"]

    def test_held_key_opens_one_window(self):
        """The X server repeats a held key; only the first press clicks."""
        harness.run("xset", "r", "on")
        self.assertRegex(harness.run("xset", "q"), r"auto repeat:\s+on", "the X server repeats held keys")
        for key in self.HELD_KEYS:
            with self.subTest(key=key):
                handoff = Handoff(self.addCleanup)
                handoff.focused("Form1")
                harness.run("xdotool", "keydown", key)
                try:
                    time.sleep(1.0)  # longer than the repeat delay: several repeats come
                finally:
                    harness.run("xdotool", "keyup", key)
                handoff.window("Form2")
                handoff.settle("Form2")
                self.assertEqual(handoff.titles(), ["Form1", "Form2"], f"after holding {key} on Call Form2")
                handoff.close("Form2")
                handoff.end()


if __name__ == "__main__":
    unittest.main()
