#!/usr/bin/env python3
"""The road of use under Wine, driven from outside as a person would: each
window's outer frame as Windows reports it (GetWindowRect, through the
window_rects helper) against the designed one, a refused click on a window
beneath a modal one, the texts read off the screen (OCR), and the exit
status once Form1 is closed. Screenshots of each step go to --shots."""

import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
sys.dont_write_bytecode = True  # leave the source tree as it is
import design  # noqa: E402  the designed windows, from the descriptions

# The designed outer frames (left, top, width, height) and the buttons by
# their window, as the descriptions place them in the client area.
DESIGNED = {name: window["frame"] for name, window in design.WINDOWS.items()}
BUTTONS = {window["button"][0]: (name, *window["button"][1]) for name, window in design.WINDOWS.items()}


class Road:
    def __init__(self, args):
        self.args = args
        self.session = args.session
        subprocess.run([os.path.join(HERE, "wine-session"), self.session, "start"], check=True)
        self.env = dict(os.environ)
        with open(os.path.join(self.session, "env")) as lines:
            for line in lines:
                name, _, value = line.rstrip("\n").partition("=")
                self.env[name] = value
        os.makedirs(args.shots, exist_ok=True)
        self.failures = []

    def windows(self):
        """The visible titled windows, topmost first: (title, outer, client origin, flags)."""
        out = subprocess.run(["wine", self.args.helper], env=self.env, capture_output=True,
                             text=True, timeout=60).stdout
        found = []
        for line in out.splitlines():
            parts = line.split("\t")
            if len(parts) < 4:
                continue
            found.append((parts[0], tuple(int(v) for v in parts[1].split()),
                          tuple(int(v) for v in parts[2].split()), parts[3].split()))
        return found

    def window(self, title):
        return next((w for w in self.windows() if w[0] == title), None)

    def wait_for(self, title, present=True, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            w = self.window(title)
            if (w is not None) == present:
                return w
            time.sleep(0.2)
        raise AssertionError(f"{title} {'never came' if present else 'never went'} within {timeout} s")

    def check(self, what, ok, detail=""):
        print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail else ""), flush=True)
        if not ok:
            self.failures.append(what)

    def shot(self, name):
        path = os.path.join(self.args.shots, name + ".png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return path

    def text_in(self, title, left, top, width, height):
        """What OCR reads in part of a window's client area."""
        w = self.window(title)
        x, y = w[2]
        shot = self.shot(f"ocr-{title}")
        crop = shot.replace(".png", "-crop.png")
        subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{x + left}+{y + top}", "+repage",
                        "-colorspace", "Gray", "-resize", "300%", crop], check=True)
        return subprocess.run(["tesseract", crop, "-", "--psm", "6"], capture_output=True, text=True,
                              env=self.env).stdout

    def click(self, x, y):
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=self.env, check=True)

    def press(self, caption):
        title, left, top, width, height = BUTTONS[caption]
        x, y = self.window(title)[2]
        self.click(x + left + width // 2, y + top + height // 2)

    def close(self, title):
        subprocess.run(["wmctrl", "-F", "-c", title], env=self.env, check=True)

    def frame_is_designed(self, title):
        w = self.wait_for(title)
        # The frame is set before the window is shown; a moment lets a
        # window manager's late move show.
        time.sleep(0.5)
        w = self.window(title)
        self.check(f"{title}'s outer frame is the designed one", w[1] == DESIGNED[title],
                   f"GetWindowRect {w[1]}, designed {DESIGNED[title]}")

    def run(self):
        command = [os.path.join(HERE, "wine-run"), self.session, self.args.dll_path, self.args.program]
        program = subprocess.Popen(command, env=os.environ, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True, start_new_session=True)
        try:
            self.walk(program)
        finally:
            if program.poll() is None:
                os.killpg(program.pid, 9)
        return 1 if self.failures else 0

    def walk(self, program):
        self.frame_is_designed("Form1")
        self.shot("form1")

        self.press("Call Form2")
        self.frame_is_designed("Form2")
        texts = self.text_in("Form2", 70, 150, 240, 120)
        self.check("Form2 shows I, love, you", "love" in texts and "you" in texts, repr(texts))
        self.shot("form2-over-form1")

        # Form1 where Form2 does not cover it: the click must not reach it.
        form1 = self.window("Form1")[1]
        self.click(form1[0] + form1[2] - 100, form1[1] + form1[3] - 100)
        time.sleep(1)
        order = [w[0] for w in self.windows()]
        foreground = [w[0] for w in self.windows() if "foreground" in w[3]]
        self.check("a click on Form1 beneath the modal Form2 is refused",
                   foreground == ["Form2"] and order.index("Form2") < order.index("Form1"),
                   f"foreground {foreground}, top first {order}")

        self.press("call Form3")
        self.frame_is_designed("Form3")
        self.shot("form3-over-form2")
        self.press("Yuo Change Myself")
        time.sleep(0.5)
        self.close("Form3")
        self.wait_for("Form3", present=False)
        texts = self.text_in("Form2", 70, 150, 240, 120)
        self.check("Form2 shows myself once Form3 has closed", "myself" in texts, repr(texts))
        self.shot("form2-changed")

        self.close("Form2")
        self.wait_for("Form2", present=False)
        self.close("Form1")
        try:
            status = program.wait(timeout=30)
        except subprocess.TimeoutExpired:
            status = None
        self.check("closing Form1 ends the program with status 0", status == 0,
                   f"status {status}; {program.stderr.read() if status is not None else ''}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--session", required=True, help="the Wine session's directory (wine-session)")
    parser.add_argument("--dll-path", default="", help="host directories of the DLLs, colon-separated")
    parser.add_argument("--program", required=True, help="handoff.exe")
    parser.add_argument("--helper", required=True, help="window_rects.exe")
    parser.add_argument("--shots", required=True, help="where the screenshots go")
    return Road(parser.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
