"""The program's designed windows, read from its descriptions (src/Unit1.json,
Unit2.json, Unit3.json), so that the tests, the Windows road and the
benchmark take the frames and the controls' places from where the design
is written, once.

WINDOWS maps each window's name to its caption, its outer frame (left, top,
width, height), its button (caption and bounds in the client area) and its
labels by name (place in the client area and caption), in the order of the
road: the main window, the second, the third."""

import json
import os

SOURCE = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "src")
DESCRIPTIONS = ("Unit1.json", "Unit2.json", "Unit3.json")


def bounds(described):
    return tuple(described[key] for key in ("Left", "Top", "Width", "Height"))


def read(source=SOURCE):
    windows = {}
    for file in DESCRIPTIONS:
        with open(os.path.join(source, file), encoding="utf-8") as text:
            form = json.load(text)
        children = form.get("children", [])
        buttons = [child for child in children if child["class"] == "TButton"]
        if len(buttons) != 1:
            raise ValueError(f"{file}: {len(buttons)} buttons; the road knows one a window")
        windows[form["name"]] = {
            "caption": form["Caption"],
            "frame": bounds(form),
            "button": (buttons[0]["Caption"], bounds(buttons[0])),
            "labels": {child["name"]: ((child["Left"], child["Top"]), child["Caption"])
                       for child in children if child["class"] == "TLabel"},
        }
    return windows


WINDOWS = read()
