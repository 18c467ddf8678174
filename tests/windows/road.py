#!/usr/bin/env python3
"""The road of use under Wine, driven from outside as a person would: each
window's outer frame as Windows reports it (GetWindowRect, through the
window_rects helper) against the designed one, scaled with the screen's DPI,
the program's icon on its windows, each button's text clear of the button's
edges, a refused click on a window beneath a modal one, the texts read off
the screen (OCR), and the exit status once Form1 is closed. Screenshots of
each step go to --shots."""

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

    def scaled(self, *values):
        return tuple(int(round(v * self.args.scale)) for v in values)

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
        left, top, width, height = self.scaled(left, top, width, height)
        shot = self.shot(f"ocr-{title}")
        crop = shot.replace(".png", "-crop.png")
        subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{x + left}+{y + top}", "+repage",
                        "-colorspace", "Gray", "-resize", f"{int(300 / self.args.scale)}%", crop], check=True)
        return subprocess.run(["tesseract", crop, "-", "--psm", "6"], capture_output=True, text=True,
                              env=self.env).stdout

    def click(self, x, y):
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=self.env, check=True)

    def press(self, caption):
        title, left, top, width, height = BUTTONS[caption]
        x, y = self.window(title)[2]
        left, top, width, height = self.scaled(left, top, width, height)
        self.click(x + left + width // 2, y + top + height // 2)

    def text_clear_of_edges(self, caption, shot):
        """Whether the button's text is drawn whole, clear of the button's
        edges: the dark pixels of its middle rows, where only the text is,
        stand apart from the frame on both sides."""
        title, left, top, width, height = BUTTONS[caption]
        x, y = self.window(title)[2]
        left, top, width, height = self.scaled(left, top, width, height)
        gray = subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{x + left}+{y + top}", "+repage",
                               "-colorspace", "Gray", "-depth", "8", "gray:-"],
                              capture_output=True, check=True).stdout
        rows = [gray[r * width:(r + 1) * width] for r in range(height)]
        # The frame's own lines run the whole width; the text's rows are the
        # middle third of the button, between the frame and the focus
        # rectangle's top and bottom.
        middle = rows[height // 3: height - height // 3]
        frame = max(2, int(round(2 * self.args.scale)))
        columns = [c for c in range(frame, width - frame) if any(row[c] < 96 for row in middle)]
        if not columns:
            self.check(f"{caption!r} is drawn on its button", False, "no text found")
            return
        # The focus rectangle's sides are the outermost dark columns, at
        # most a few pixels in from the frame; the text lies inside them.
        inner = [c for c in columns if frame + 5 * self.args.scale < c < width - frame - 5 * self.args.scale]
        ink = (min(inner), max(inner)) if inner else (columns[0], columns[-1])
        gaps = (ink[0] - frame, width - frame - 1 - ink[1])
        self.check(f"{caption!r} is clear of its button's edges", min(gaps) >= 3 * self.args.scale,
                   f"text over columns {ink[0]}..{ink[1]} of a {width} px button, {gaps} px clear")
        # Whole glyphs: the text, inside the focus rectangle, reads as the
        # caption (OCR takes a word space for none at this size).
        inset = int(round(5 * self.args.scale))
        crop = shot.replace(".png", f"-{caption.replace(' ', '_')}.png")
        subprocess.run(["convert", shot, "-crop",
                        f"{width - 2 * inset}x{height - 2 * inset}+{x + left + inset}+{y + top + inset}",
                        "+repage", "-colorspace", "Gray", "-resize", f"{int(400 / self.args.scale)}%", crop],
                       check=True)
        read = subprocess.run(["tesseract", crop, "-", "--psm", "7"], capture_output=True, text=True,
                              env=self.env).stdout.strip()
        self.check(f"{caption!r} reads as itself on its button", read.replace(" ", "") == caption.replace(" ", ""),
                   repr(read))

    def icon_is_the_programs(self, title):
        """Whether the icon Wine gives the window manager for the window
        (_NET_WM_ICON, which the title bar, the task bar and Alt+Tab show)
        is the program's, from data/icons."""
        ids = subprocess.run(["xdotool", "search", "--name", f"^{title}$"], env=self.env,
                             capture_output=True, text=True).stdout.split()
        sizes = {}
        for window in ids:
            out = subprocess.run(["xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"], env=self.env,
                                 capture_output=True, text=True).stdout
            values = [int(v) for v in out.replace(",", " ").split("=")[-1].split()] if "=" in out else []
            while len(values) >= 2 and len(values) >= 2 + values[0] * values[1]:
                w, h = values[0], values[1]
                sizes[w] = values[2:2 + w * h]
                values = values[2 + w * h:]
        matched = []
        for size, pixels in sorted(sizes.items()):
            png = os.path.join(self.args.icons, f"{size}x{size}", "handoff.png")
            if not os.path.exists(png):
                continue
            rgba = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], capture_output=True,
                                  check=True).stdout
            worst = 0
            for i, argb in enumerate(pixels):
                r, g, b, a = rgba[4 * i:4 * i + 4]
                shown = ((argb >> 24) & 255, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255)
                differences = [abs(shown[0] - a)]
                # Where a pixel is (almost) transparent its colour is not seen.
                if a > 8 or shown[0] > 8:
                    differences += [abs(p - q) for p, q in zip(shown[1:], (r, g, b))]
                worst = max(worst, *differences)
            matched.append((size, worst))
        self.check(f"{title} shows the program's icon",
                   bool(matched) and all(worst <= 8 for _, worst in matched),
                   f"sizes given {sorted(sizes)}, against data/icons (size, largest difference) {matched}")

    def close(self, title):
        subprocess.run(["wmctrl", "-F", "-c", title], env=self.env, check=True)

    def frame_is_designed(self, title):
        w = self.wait_for(title)
        # The frame is set before the window is shown; a moment lets a
        # window manager's late move show.
        time.sleep(0.5)
        w = self.window(title)
        designed = tuple(v * self.args.scale for v in DESIGNED[title])
        # Scaled, a frame may round each way.
        tolerance = 0 if self.args.scale == 1 else 2
        self.check(f"{title}'s outer frame is the designed one" + (f" x {self.args.scale}" if tolerance else ""),
                   all(abs(got - want) <= tolerance for got, want in zip(w[1], designed)),
                   f"GetWindowRect {w[1]}, designed {designed}")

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
        self.icon_is_the_programs("Form1")
        self.text_clear_of_edges("Call Form2", self.shot("form1"))

        self.press("Call Form2")
        self.frame_is_designed("Form2")
        self.text_clear_of_edges("call Form3", self.shot("form2"))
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
        self.text_clear_of_edges("Yuo Change Myself", self.shot("form3-over-form2"))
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
    parser.add_argument("--icons", required=True, help="data/icons, the program's icon in its sizes")
    parser.add_argument("--scale", type=float, default=1, help="the screen's DPI over 96")
    parser.add_argument("--shots", required=True, help="where the screenshots go")
    return Road(parser.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
