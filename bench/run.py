#!/usr/bin/env python3
"""Measures handoff against a plain-Qt peer, other toolkits and a bare-XCB floor.

In each environment, on a private display of its own (tests/e2e/display.py
starts it, as it does for the end-to-end tests), it runs every subject in
turn, round after round, under bench-probe, which times from outside
through the X server: the start to the first drawing of the main window,
the clicks to the first drawing of the second and third windows and the
peak resident memory after the whole road of use. The environments with no
window manager: a bare X server with no session bus; GNOME-like (a private
D-Bus session with the accessibility bus, XDG_CURRENT_DESKTOP=GNOME, so that
Qt loads its GTK 3 platform theme) with the screen reader on and off;
KDE-like with the screen reader on. "Screen reader on" is what a running
screen reader makes the accessibility bus say: org.a11y.Status IsEnabled and
ScreenReaderEnabled. The subjects: handoff, the peer, the floor (bare only),
one-window FLTK and GTK 3 programs (start only) and, with --baseline, the
handoff of another build (start only), to weigh a change of the layer's
start against the build before it. On the bare server it
also times opening and closing the second window a thousand times and
counts the allocation calls per open/close cycle with a preloaded counter
(bench-alloc-count). Then it profiles the start of handoff and of the peer
up to their first frame with callgrind and tells how much of it is the
layer's own work of loading descriptions.

Then, each on a display of its own with a session bus and the accessibility
bus, under openbox, xfwm4, mutter on X11, mutter on Wayland (the programs
as X11 clients of its Xwayland), kwin_x11, fluxbox and icewm, and under none
for comparison, it runs handoff and the peer in turn, the order swapped
every round, and times the start to the main window's settled frame and
the clicks (XTEST, at the buttons' places on the screen) to the second and
third windows' settled frames: the outer frame where the program leaves it
and the window drawn there, counting only the window's own drawing
(bench-probe follows it into its frame).

It prints tables; it asserts nothing, and no test runs it.

    python3 bench/run.py [--build build] [--rounds 20] [--framed-rounds 20] [--environments bare,...,openbox,...]
                         [--cycles 1000] [--handoff OTHER/bin/handoff] [--baseline BASE/bin/handoff]
"""

import argparse
import collections
import datetime
import json
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.dont_write_bytecode = True
import design  # noqa: E402  the designed windows, from the program's descriptions
import display  # noqa: E402  the private displays, shared with the end-to-end tests

SUBJECTS = {
    "handoff": "handoff",
    "peer": "bench-peer",
    "floor": "bench-floor",
}
# The peer that places nothing (bench-plain): it runs only in the rows
# under window managers, beside the peer that fixes its frames up.
PLAIN = {"plain": "bench-plain"}
# Further peers that only show the main window: they are timed to its first
# drawing, for the cold-start table.
START_ONLY = {
    "fltk": "bench-fltk",
    "gtk": "bench-gtk",
}
# With --baseline, the handoff of another build, and handoff and the peer
# once more, all timed to the first drawing of the main window alone, side by
# side in the same rounds.
BASELINE_SUBJECTS = ("baseline, start only", "handoff, start only", "peer, start only")
# The environments, each on an X server and, but for the bare one, a D-Bus
# session with the accessibility bus of its own. "screen reader on" is what a
# running screen reader makes the accessibility bus say: org.a11y.Status
# IsEnabled and ScreenReaderEnabled.
ENVIRONMENTS = {
    "bare": {},
    "gnome-reader-on": {"desktop": "GNOME", "bus": True, "reader": True},
    "gnome-reader-off": {"desktop": "GNOME", "bus": True, "reader": False},
    "kde-reader-on": {"desktop": "KDE", "bus": True, "reader": True},
}
# The rows with a window manager (tests/e2e/display.py starts each), and one
# without for comparison, all alike otherwise: a session bus (xfwm4 and
# mutter on Wayland do not start without one), the accessibility bus with no
# screen reader, no desktop's name. Only handoff and the peer run there, the
# road of use timed to each window's settled frame.
WINDOW_MANAGER_ENVIRONMENTS = {
    "none": {"bus": True, "window_manager": None, "label": "none (Xvfb alone)"},
    "openbox": {"bus": True, "window_manager": "openbox", "label": "openbox"},
    "xfwm4": {"bus": True, "window_manager": "xfwm4", "label": "xfwm4"},
    "mutter": {"bus": True, "window_manager": "mutter", "label": "mutter (X11)"},
    "mutter-wayland": {"bus": True, "window_manager": "mutter-wayland", "label": "mutter (Wayland, Xwayland)"},
    "kwin_x11": {"bus": True, "window_manager": "kwin", "label": "kwin_x11"},
    "fluxbox": {"bus": True, "window_manager": "fluxbox", "label": "fluxbox"},
    "icewm": {"bus": True, "window_manager": "icewm", "label": "icewm"},
}
# How long nothing of a program's windows may change before a step counts as
# done under a window manager: well above the late corrections seen (under
# 20 ms), so that a settled frame is the last one.
WINDOW_MANAGER_QUIET = 0.1
SETTLED_KEYS = ("start_to_settled_ms", "click_second_settled_ms", "click_third_settled_ms")
# The designed windows, as the descriptions give them: caption, frame place
# and outer size. Without a window manager the outer size is the client size.
WINDOWS = {key: (window["caption"], *window["frame"])
           for key, window in zip(("main", "second", "third"), design.WINDOWS.values())}
# Where the second window's third text starts, and room for what the road
# changes it to ("myself"), at the label's designed height.
THIRD_TEXT = "{},{},120,29".format(*design.WINDOWS["Form2"]["labels"]["Label6"][0])

running = []  # every process started here, for the clean-up


def start(command, **options):
    process = subprocess.Popen(command, **options)
    running.append(process)
    return process


def stop(process, grace=5.0):
    """Ends one process that this script started, by its PID."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    if process in running:
        running.remove(process)


def stop_all():
    for process in list(running):
        stop(process, grace=2.0)


def on_signal(number, _frame):
    raise SystemExit(128 + number)


def run(command, timeout, **options):
    """Runs a command to its end, or kills it by PID when the time is up."""
    process = start(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **options)
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
        err += f"\n(killed after {timeout} s)"
    finally:
        if process in running:
            running.remove(process)
    return process.returncode, out, err


class Session:
    """An environment on a private display of its own (tests/e2e/display.py):
    the X server or mutter's Xwayland; but for the bare one a session bus
    with the accessibility bus, its screen reader on or off; the desktop's
    name where one is given; and the window manager where one is named."""

    def __init__(self, workdir, name, settings):
        self.name = name
        self.settings = settings
        self.workdir = os.path.join(workdir, re.sub(r"[^a-z0-9]+", "-", name))
        logs = os.path.join(self.workdir, "logs")
        os.makedirs(logs, exist_ok=True)
        env = environment(self.workdir)
        self.bus = self.screen = None
        if settings.get("desktop"):
            env.update(XDG_CURRENT_DESKTOP=settings["desktop"], XDG_SESSION_TYPE="x11",
                       DESKTOP_SESSION=settings["desktop"].lower())
        try:
            # The bus comes first: mutter on Wayland needs it to start.
            if settings.get("bus"):
                self.bus = display.SessionBus(logs, env)
                env.update(self.bus.variables)
            self.screen = display.PrivateDisplay(logs, window_manager=settings.get("window_manager"),
                                                 accessibility=bool(self.bus), auth=True, env=env,
                                                 options=("-fp", "built-ins"))
            self.env = dict(self.screen.env, QT_QPA_PLATFORM="xcb")
            if self.bus:
                reader = settings.get("reader", False)
                self.screen.accessibility.set_status(IsEnabled=reader, ScreenReaderEnabled=reader)
        except BaseException:
            self.close()
            raise

    @property
    def display(self):
        return self.env["DISPLAY"]

    def close(self):
        for part in (self.screen, self.bus):
            if part:
                part.stop()
        self.screen = self.bus = None


def environment(workdir):
    """The programs' environment: a bare headless session, the same for all;
    a Session adds its display and buses."""
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("QT_", "WAYLAND_", "DBUS_SESSION", "SESSION_MANAGER", "XDG_SESSION",
                                  "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "DISPLAY", "XAUTHORITY",
                                  "AT_SPI_", "GTK_", "HANDOFF_", "FORMS_", "LD_PRELOAD", "XDG_CONFIG_HOME",
                                  "XDG_CACHE_HOME", "XDG_DATA_HOME"))}
    runtime = os.path.join(workdir, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env["XDG_RUNTIME_DIR"] = runtime
    # A home of its own: no settings of the machine's user reach the programs.
    home = os.path.join(workdir, "home")
    os.makedirs(home, exist_ok=True)
    env["HOME"] = home
    env["QT_QPA_PLATFORM"] = "offscreen"
    return env


def summary(values):
    values = sorted(values)
    if len(values) >= 2:
        q1, median, q3 = statistics.quantiles(values, n=4, method="inclusive")
    else:
        q1 = median = q3 = values[0]
    return {"n": len(values), "median": median, "q1": q1, "q3": q3, "min": values[0], "max": values[-1],
            "mean": statistics.fmean(values)}


def check_windows(name, mode, result, problems):
    """Whether each window the run showed stood at its designed outer frame,
    the road changed the second window's text and the program ended well."""
    for key, (title, x, y, width, height) in WINDOWS.items() if mode == "road" else [("main", WINDOWS["main"])]:
        shown = result.get(key)
        # The plain peer's frames are wherever the window manager put them.
        if shown and name != "plain" and (shown["title"], *shown["outer"]) != (title, x, y, width, height):
            outer = shown["outer"]
            problems.add(f"{name}: {shown['title']}'s outer frame is {outer[0]},{outer[1]} {outer[2]}x{outer[3]}, "
                         f"not {x},{y} {width}x{height}")
    if mode == "road" and name != "floor" and result.get("second_changed") is not True:
        problems.add(f"{name}: the second window's third text did not change on the road")
    if result.get("exit_status") != 0:
        problems.add(f"{name}: ended with status {result.get('exit_status')}")


def subjects_of(session, binaries):
    """What runs in a session: name, probe mode, program and its environment."""
    bare = "DBUS_SESSION_BUS_ADDRESS" not in session.env
    found = [(name, "road", binaries[name], session.env) for name in SUBJECTS if name != "floor" or bare]
    found += [(name, "start", binaries[name], session.env) for name in START_ONLY if binaries.get(name)]
    if binaries.get("baseline"):
        found += [(name, "start", binaries[name.split(",")[0]], session.env) for name in BASELINE_SUBJECTS]
    return found


def probe_run(command, env, session, name, index, failures, limit, required=()):
    """One run of the probe: its figures, or None where it failed (or left
    out one of the required figures), which is counted; more than limit
    failures of one program end the environment's rounds."""
    code, out, err = run(command, timeout=120, env=env)
    result = json.loads(out) if code == 0 else None
    missing = [key for key in required if result and result.get(key) is None]
    if result is not None and not missing:
        return result
    failures[name] += 1
    why = err.strip() if code != 0 else f"no settled frame for {', '.join(missing)}"
    print(f"  {session.name}, {name}: run {index + 1} failed: {why}", file=sys.stderr)
    if failures[name] > limit:
        raise RuntimeError(f"{name} failed {failures[name]} times; see {session.workdir}/{name}.log")
    return None


def show_round(session, index, args, rounds):
    total = args.warmup + rounds
    print(f"  {session.name}: round {index + 1}/{total}" + (" (warm-up)" if index < args.warmup else ""),
          file=sys.stderr, end="\r")


def road(args, binaries, session, framed=False):
    """Alternating runs in one session, each round starting with another
    subject, so that none always runs right after the same one: every
    subject where no window manager runs; under one (framed), handoff and
    the peer, the order swapped every round, timed to each window's settled
    frame as well."""
    if framed:
        subjects = [(name, "road", binaries[name], session.env) for name in ("handoff", "peer", "plain")
                    if binaries.get(name)]
        runs, limit, required = args.framed_rounds, max(3, args.framed_rounds // 5), SETTLED_KEYS
        waits = ["--quiet", str(WINDOW_MANAGER_QUIET)]
    else:
        subjects = subjects_of(session, binaries)
        runs, limit, required = args.runs, max(3, args.runs // 10), ()
        waits = []
    samples = {name: collections.defaultdict(list) for name, *_ in subjects}
    problems, failures = set(), collections.Counter()
    for index in range(args.warmup + runs):
        order = subjects[index % len(subjects):] + subjects[:index % len(subjects)]
        for name, mode, binary, env in order:
            command = [binaries["probe"], mode, *waits, "--log", os.path.join(session.workdir, f"{name}.log")]
            if mode == "road" and name != "floor":
                command += ["--changes", THIRD_TEXT]
            result = probe_run(command + ["--", binary], env, session, name, index, failures, limit, required)
            if result is None:
                continue
            check_windows(name, mode, result, problems)
            if index < args.warmup:
                continue
            keys = ("start_to_paint_ms", "start_to_map_ms") + (
                ("click_second_ms", "click_third_ms", "vm_hwm_kib") if mode == "road" else ()) + required
            for key in keys:
                samples[name][key].append(result[key])
            samples[name]["round"].append(index)
        show_round(session, index, args, runs)
    print(file=sys.stderr)
    problems = {f"{session.name}: {problem}" for problem in problems}
    return samples, problems, failures


# Where each window's drawing has an edge that the end-to-end tests' sampler
# can see: its button's left side, half-way down.
EDGES = {name: (window["button"][1][0], window["button"][1][1] + window["button"][1][3] // 2)
         for name, window in design.WINDOWS.items()}
STEPS = (("Form1", "start_to_settled_ms"), ("Form2", "click_second_settled_ms"), ("Form3", "click_third_settled_ms"))


def look(args, binaries, session):
    """One road run of each program as a person would see it: the probe
    photographs the screen at each settled frame, and the end-to-end tests'
    sampler, which looks at the windows every few milliseconds, tells when
    what the screen showed of each stopped changing, and every other frame
    it showed a window drawn in."""
    import sampler
    lines = []
    # A rootless Xwayland has no picture of its root to give, and
    # python3-xlib 0.33 fails on its extensions (and then on every display).
    if session.settings.get("window_manager") in display.COMPOSITORS:
        return [f"  {session.name}: neither photographed nor watched: a rootless Xwayland"]
    for name in ("handoff", "peer"):
        shots = os.path.join(args.look, session.name, name)
        os.makedirs(shots, exist_ok=True)
        saved = {key: os.environ.get(key) for key in ("DISPLAY", "XAUTHORITY")}
        os.environ.update({key: session.env[key] for key in saved if key in session.env})
        watch = None
        try:
            watch = sampler.Sampler(EDGES)
        except Exception as fault:  # python3-xlib 0.33 fails on Xwayland's extensions
            lines.append(f"  {session.name}, {name}: the sampler cannot watch this display: {fault!r}")
        finally:
            for key, value in saved.items():
                if value is None:
                    os.environ.pop(key, None)
                else:
                    os.environ[key] = value
        try:
            command = [binaries["probe"], "road", "--quiet", str(WINDOW_MANAGER_QUIET), "--changes", THIRD_TEXT,
                       "--shoot", shots, "--log", os.path.join(session.workdir, f"{name}-look.log"), "--",
                       binaries[name]]
            code, out, err = run(command, timeout=120, env=session.env)
        finally:
            # The program has ended: no window is left to give the
            # background, which the edges seen do not need.
            if watch:
                watch.stop("Form3")
        if code != 0:
            lines.append(f"  {session.name}, {name}: the run failed: {err.strip()}")
            continue
        result = json.loads(out)
        if not watch:
            lines.append(f"  {session.name}, {name}: settled at " + ", ".join(
                f"{result[key]:.1f} ms ({title})" for title, key in STEPS) + f"; photographs in {shots}")
            continue
        tracks = {track.title: track for track in [*watch.gone, *watch.tracks.values()] if track.title}
        for title, key in STEPS:
            track, at = tracks.get(title), result.get(key + "_at")
            if not track or at is None:
                lines.append(f"  {session.name}, {name}, {title}: not seen")
                continue
            since = at - result[key] / 1000
            local = at - watch.start  # on the sampler's clock
            shown = [(when, rect, extents) for when, viewable, framed, rect, extents in track.samples if viewable]
            if not shown:
                lines.append(f"  {session.name}, {name}, {title}: the sampler never saw it viewable")
                continue
            # The frame it ended with, and the first of the sampler's looks
            # from which on it saw that one.
            final = shown[-1][1:]
            reached = shown[-1][0]
            for when, *state in reversed(shown):
                if tuple(state) != final:
                    break
                reached = when
            edges = [when for when, plain, edge in track.snapshots if any(pixel != plain for pixel in edge)]
            drawn = next((when for when in edges if when >= reached), None)
            elsewhere = sorted({(rect, extents) for when, rect, extents in shown
                                if edges and edges[0] <= when < reached and (rect, extents) != final})
            seen = max(reached, drawn) if drawn is not None else None
            lines.append(
                f"  {session.name}, {name}, {title}: settled at {result[key]:.1f} ms by the probe; the sampler saw "
                f"that frame ({final[0]}, extents {final[1]}) from {1000 * (reached + watch.start - since):.1f} ms"
                + (f", drawn there from {1000 * (seen + watch.start - since):.1f} ms" if seen is not None else
                   ", never its edge drawn there")
                + (f"; before, drawn at {len(elsewhere)} other frames: {elsewhere[:3]}" if elsewhere else ""))
        lines.append(f"  {session.name}, {name}: photographs in {shots}")
    return lines


def framed_row(args, binaries, workdir, env_name):
    """One window manager's row, run by this script again in a process of
    its own: its samples, (problems, failures) and looks."""
    out = os.path.join(workdir, f"{env_name}.row.json")
    command = [sys.executable, os.path.abspath(__file__), "--build", args.build, "--handoff", binaries["handoff"],
               "--framed-rounds", str(args.framed_rounds), "--warmup", str(args.warmup), "--row", env_name,
               "--row-out", out] + (["--look", args.look] if args.look else [])
    process = start(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    try:
        process.wait(timeout=3600)
    except subprocess.TimeoutExpired:
        pass
    stop(process)
    try:
        with open(out) as row:
            found = json.load(row)
    except (OSError, ValueError):
        return None, ({f"{env_name}: the row's run ended with {process.returncode} and no results"}, {}), []
    samples = found["samples"]
    if samples is not None:
        samples = {name: collections.defaultdict(list, values) for name, values in samples.items()}
    return samples, (set(found["problems"]), found["failures"]), found["looks"]


def allocations(args, binaries, session):
    """Allocation calls per open/close cycle, counted by the preloaded
    counter between the first and the last cycle."""
    counted = {}
    for name in ("handoff", "peer"):
        log = os.path.join(session.workdir, f"{name}.allocations")
        env = dict(session.env, ALLOC_COUNT_LOG=log)
        # Only the program is counted, not the probe.
        program = ["env", f"LD_PRELOAD={binaries['alloc-count']}", binaries[name]]
        command = [binaries["probe"], "cycles", "--cycles", str(args.allocation_cycles), "--count-allocations",
                   "--log", os.path.join(session.workdir, f"{name}-allocations.log"), "--", *program]
        code, out, err = run(command, timeout=600, env=env)
        if code != 0:
            raise RuntimeError(f"{name}: the counted cycles failed: {err.strip()}")
        with open(log) as counts:
            before, after = (int(line) for line in counts.read().split()[:2])
        counted[name] = {"cycles": args.allocation_cycles, "calls": after - before,
                         "per_cycle": (after - before) / args.allocation_cycles}
        print(f"  {name}: {counted[name]['per_cycle']:.0f} allocation calls per cycle", file=sys.stderr)
    return counted


def cycles(args, binaries, session):
    env, workdir = session.env, session.workdir
    results = {name: [] for name in ("handoff", "peer")}
    for index in range(args.cycle_runs):
        for name in (["handoff", "peer"] if index % 2 == 0 else ["peer", "handoff"]):
            command = [binaries["probe"], "cycles", "--cycles", str(args.cycles), "--log",
                       os.path.join(workdir, f"{name}-cycles.log"), "--", binaries[name]]
            code, out, err = run(command, timeout=600, env=env)
            if code != 0:
                raise RuntimeError(f"{name}: the cycles failed: {err.strip()}")
            results[name].append(json.loads(out))
            print(f"  {name}: {args.cycles} cycles in {results[name][-1]['total_s']:.1f} s",
                  file=sys.stderr)
    return results


# --- callgrind ------------------------------------------------------------

def read_callgrind(path):
    """Self cost per function and inclusive cost per call edge, in Ir."""
    names, self_cost, edges = {}, collections.Counter(), collections.Counter()
    function = callee = None
    pending_call = False
    total = 0

    def name_of(field):
        match = re.match(r"\((\d+)\)(?: (.*))?", field)
        if not match:
            return field
        if match.group(2) is not None:
            names[match.group(1)] = match.group(2)
        return names[match.group(1)]

    with open(path, errors="replace") as profile:
        for line in profile:
            line = line.rstrip("\n")
            if not line:
                continue
            head = line[0]
            if head.isdigit() or head in "+-*":
                parts = line.split()
                cost = int(parts[1]) if len(parts) > 1 else 0
                if pending_call:
                    edges[(function, callee)] += cost
                    pending_call = False
                else:
                    self_cost[function] += cost
            elif line.startswith("fn="):
                function = name_of(line[3:])
            elif line.startswith("cfn="):
                callee = name_of(line[4:])
            elif line.startswith("calls="):
                pending_call = True
            elif line.startswith(("summary:", "totals:")):
                total = max(total, int(line.split()[1]))
    return total, self_cost, edges


def profile_start(binary, env, workdir, label):
    """Ir from the exec to the end of the first frame, offscreen."""
    out = os.path.join(workdir, f"callgrind.{label}")
    log = open(out + ".log", "w")
    process = start(["valgrind", "--tool=callgrind", "--dump-after=QWidgetRepaintManager::paintAndFlush*",
                     f"--callgrind-out-file={out}", binary],
                    env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
    first = out + ".1"
    deadline = time.monotonic() + 300
    try:
        # The dump is complete once its totals line is written.
        while True:
            if os.path.exists(first):
                with open(first, errors="replace") as dump:
                    if any(line.startswith("totals:") for line in dump):
                        break
            if process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError(f"callgrind of {label} gave no first frame; see {out}.log")
            time.sleep(0.2)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        running.remove(process)
        log.close()
    return read_callgrind(first)


# The layer's helpers that the controls call, not the loader: their cost is
# that of showing texts and fonts, which the peer has too.
CONTROL_HELPERS = ("forms::detail::ToQFont", "forms::detail::ToQColor", "forms::detail::DecodeText",
                   "forms::detail::CallHandler")


def is_loader(name):
    return "forms::detail::" in name and not name.startswith(CONTROL_HELPERS)


def builds_widgets(name):
    """What the loader calls to build and set up widgets, as the peer does."""
    if name.startswith(("forms::TObject::ClassName", "forms::ClassNameOf", "forms::detail::")):
        return False
    return name.startswith(("forms::", "QWidget::"))


def layer_share(total, self_cost, edges):
    loader = {name for name in self_cost if is_loader(name)} | {
        name for edge in edges for name in edge if is_loader(name)}
    entry = [name for name in loader if name.startswith("forms::detail::LoadDescription(")]
    inclusive = sum(self_cost[name] for name in entry) + sum(
        cost for (caller, callee), cost in edges.items() if caller in entry and callee != caller)
    widgets = collections.Counter()
    others = collections.Counter()
    own = collections.Counter()
    for (caller, callee), cost in edges.items():
        if caller not in loader or callee in loader:
            continue
        if builds_widgets(callee):
            widgets[callee] += cost
        else:
            others[callee] += cost
            own[caller] += cost
    for name in loader:
        own[name] += self_cost[name]
    return {
        "total_ir": total,
        "load_description_inclusive_ir": inclusive,
        "widget_building_ir": sum(widgets.values()),
        "own_ir": inclusive - sum(widgets.values()),
        "top_own": own.most_common(12),
        "top_callees": others.most_common(10),
        "top_widget_calls": widgets.most_common(6),
    }


def inclusive(self_cost, edges):
    cost = collections.Counter(self_cost)
    for (caller, callee), value in edges.items():
        if caller != callee:
            cost[caller] += value
    return cost


def gap_sources(handoff, peer, total):
    """Where handoff spends more than the peer: the deepest functions outside
    the layer whose extra cost is not mostly in a single callee."""
    extra = {name: cost - peer[0].get(name, 0) for name, cost in handoff[0].items()}
    callees = collections.defaultdict(list)
    for caller, callee in handoff[1]:
        if caller != callee:
            callees[caller].append(callee)
    found = []
    for name, cost in extra.items():
        if cost < total // 100 or name.startswith(("forms::", "0x", "(below main)", "main", "_start", "__libc")):
            continue
        if any(extra.get(callee, 0) >= 0.9 * cost for callee in callees[name]):
            continue
        found.append((name, cost, peer[0].get(name, 0)))
    # A function that a reported one calls is part of that one's cost.
    reported = []
    for entry in sorted(found, key=lambda entry: -entry[1]):
        below, seen = [name for name, _, _ in reported], set()
        while below and entry[0] not in seen:
            name = below.pop()
            if name not in seen:
                seen.add(name)
                below.extend(callees[name])
        if entry[0] not in seen:
            reported.append(entry)
    return reported


def profile(binaries, workdir, runs):
    env = environment(workdir)
    found, graphs = {}, {}
    for name in ("handoff", "peer"):
        found[name] = []
        for index in range(runs):
            total, self_cost, edges = profile_start(binaries[name], env, workdir, f"{name}.{index}")
            entry = layer_share(total, self_cost, edges) if name == "handoff" else {"total_ir": total}
            graphs[name] = (inclusive(self_cost, edges), edges)
            found[name].append(entry)
            print(f"  callgrind {name} {index + 1}/{runs}: {total:,} Ir", file=sys.stderr)
    found["gap"] = gap_sources(graphs["handoff"], graphs["peer"], found["handoff"][-1]["total_ir"])
    return found


# --- report ---------------------------------------------------------------

def fmt(value, unit):
    if unit == "ms":
        return f"{value:.2f}" if value < 100 else f"{value:.1f}"
    if unit == "MiB":
        return f"{value / 1024:.2f}"
    return f"{value:.3f}"


def cell(stats, unit):
    return (f"{fmt(stats['median'], unit)} [{fmt(stats['q1'], unit)}-{fmt(stats['q3'], unit)}] "
            f"({fmt(stats['min'], unit)}-{fmt(stats['max'], unit)})")


def paired_ratio(samples, key, other, name="handoff"):
    """Per round, handoff (or name) over the other subject: the pairs ran side by side."""
    left = dict(zip(samples[name]["round"], samples[name][key]))
    right = dict(zip(samples[other]["round"], samples[other][key]))
    ratios = [left[r] / right[r] for r in left if r in right and right[r] > 0]
    return summary(ratios) if ratios else None


def markdown(table):
    widths = [max(len(row[column]) for row in table) for column in range(len(table[0]))]
    lines = []
    for index, row in enumerate(table):
        lines.append("| " + " | ".join(text.ljust(width) for text, width in zip(row, widths)) + " |")
        if index == 0:
            lines.append("|" + "|".join("-" * (width + 2) for width in widths) + "|")
    return lines


def median_of(samples, name, key):
    values = samples.get(name, {}).get(key)
    return statistics.median(values) if values else None


def header(args, meta):
    before, after = meta["load_before"], meta["load_after"]
    return (f"handoff benchmark, {meta['date']}, {meta['commit']} ({meta['build']})\n"
            f"{meta['cpu']}, {meta['cores']} cores; Qt {meta['qt']}; one private display per environment, "
            f"1280x1024x24; load average (1, 5, 15 min) {before[0]:.2f} {before[1]:.2f} {before[2]:.2f} "
            f"before, {after[0]:.2f} {after[1]:.2f} {after[2]:.2f} after")


def report(args, all_samples, problems, failures, cycle_results, counted, profiles, meta):
    lines = [header(args, meta)]
    add = lines.append
    add(f"{args.runs} alternating rounds per environment after {args.warmup} warm-up rounds; "
        f"cells: median [IQR] (min-max); ratios of medians, and the median [IQR] of per-round ratios; "
        f"no window manager")
    add("")
    figures = {"environments": {}}
    verdicts = []

    # Cold start in every environment, against every peer.
    add("Cold start to first paint, ms:")
    # Every row says when and at which commit it was measured, for rows are
    # copied into the README one table at a time.
    measured = f"{meta['date']} {meta['commit']}"
    table = [["environment", "handoff", "peer (plain Qt)", "handoff/peer", "target", "FLTK 1.3", "GTK 3",
              "floor (XCB)", "measured"]]
    for env_name, samples in all_samples.items():
        key = "start_to_paint_ms"
        stats = {name: summary(values[key]) for name, values in samples.items() if values[key]}
        ratio = stats["handoff"]["median"] / stats["peer"]["median"]
        paired = paired_ratio(samples, key, "peer")
        target = 0.90 if env_name == "bare" else 0.95
        table.append([env_name, cell(stats["handoff"], "ms"), cell(stats["peer"], "ms"),
                      f"{ratio:.3f} ({paired['median']:.3f} [{paired['q1']:.3f}-{paired['q3']:.3f}])",
                      f"<= {target:.2f} {'met' if ratio <= target else 'not met'}",
                      *(fmt(stats[name]["median"], "ms") if name in stats else "-" for name in ("fltk", "gtk", "floor")),
                      measured])
        verdicts.append(f"cold start, {env_name}: {ratio:.3f} {'met' if ratio <= target else 'not met'}")
        figures["environments"][env_name] = {"start": {"stats": stats, "handoff_over_peer": ratio,
                                                       "paired": paired}}
    lines += markdown(table)
    add("")

    # The clicks and memory in every environment.
    add("The road of use (handoff / peer, medians; ratio of medians):")
    table = [["environment", "click to paint Form2, ms", "click to paint Form3, ms", "peak resident memory, MiB",
              "measured"]]
    for env_name, samples in all_samples.items():
        row = [env_name]
        for key, unit in (("click_second_ms", "ms"), ("click_third_ms", "ms"), ("vm_hwm_kib", "MiB")):
            left, right = median_of(samples, "handoff", key), median_of(samples, "peer", key)
            row.append(f"{fmt(left, unit)} / {fmt(right, unit)} ({left / right:.3f})")
            figures["environments"][env_name][key] = {"handoff": left, "peer": right, "handoff_over_peer": left / right}
            if key != "vm_hwm_kib":
                verdicts.append(f"{key.replace('_ms', '').replace('_', ' ')}, {env_name}: {left / right:.3f} "
                                f"{'met' if left <= right else 'not met'}")
        table.append(row + [measured])
    lines += markdown(table)
    add("")

    # The other build's start beside this one's, in the same rounds.
    if args.baseline:
        add(f"handoff against the baseline build ({args.baseline}), cold start to first paint, start only "
            f"(median ms; over the peer's, timed the same way; per-round ratio handoff/baseline):")
        table = [["environment", "peer", "baseline", "handoff", "handoff/baseline", "measured"]]
        for env_name, samples in all_samples.items():
            peer, base, own = (median_of(samples, name, "start_to_paint_ms") for name in
                               ("peer, start only", "baseline, start only", "handoff, start only"))
            paired = paired_ratio(samples, "start_to_paint_ms", "baseline, start only", "handoff, start only")
            table.append([env_name, f"{peer:.2f}", f"{base:.2f} ({base / peer:.3f})", f"{own:.2f} ({own / peer:.3f})",
                          f"{own / base:.3f} ({paired['median']:.3f} [{paired['q1']:.3f}-{paired['q3']:.3f}])",
                          measured])
            figures["environments"][env_name]["baseline"] = {"peer": peer, "baseline": base, "handoff": own}
        lines += markdown(table)
        add("")

    samples = all_samples["bare"]
    if cycle_results:
        stats, means = {}, {}
        for name, runs in cycle_results.items():
            stats[name] = summary([value for result in runs for value in result["cycle_ms"]])
            means[name] = sum(result["total_s"] for result in runs) * 1000 / sum(result["cycles"] for result in runs)
        ratio = stats["handoff"]["median"] / stats["peer"]["median"]
        add(f"open+close Form2 (bare), ms per cycle: handoff {cell(stats['handoff'], 'ms')}, "
            f"peer {cell(stats['peer'], 'ms')}; {ratio:.3f} (means {means['handoff'] / means['peer']:.3f})")
        figures["cycle_ms"] = {"stats": stats, "mean_ms": means, "handoff_over_peer": ratio}
    if counted:
        ratio = counted["handoff"]["per_cycle"] / counted["peer"]["per_cycle"]
        add(f"allocation calls per open+close of Form2 (bare, {counted['handoff']['cycles']} cycles): "
            f"handoff {counted['handoff']['per_cycle']:.0f}, peer {counted['peer']['per_cycle']:.0f}; "
            f"{ratio:.3f}")
        verdicts.append(f"allocations per cycle: {ratio:.3f} {'met' if ratio <= 1.1 else 'not met'} (<= 1.1)")
        figures["allocations"] = counted
    add("")
    add("targets: " + "; ".join(verdicts))
    add("")
    add("Also measured (medians, bare):")
    starts = {name: median_of(samples, name, "start_to_map_ms") for name in samples}
    add("  cold start to first paint, ms: " + ", ".join(
        f"{name} {median_of(samples, name, 'start_to_paint_ms'):.2f}" for name in samples))
    add("  exec to map of the main window, ms: " + ", ".join(
        f"{name} {value:.2f}" for name, value in starts.items() if value))
    if cycle_results:
        for name, runs in cycle_results.items():
            count = sum(result["cycles"] for result in runs)
            growth = sum(result["vm_rss_after_kib"] - result["vm_rss_before_kib"] for result in runs) / count
            destroyed = sum(result["windows_destroyed"] for result in runs)
            opens = summary([value for result in runs for value in result["open_ms"]])
            add(f"  {name}: {len(runs)} x {runs[0]['cycles']} cycles, mean {figures['cycle_ms']['mean_ms'][name]:.2f} ms "
                f"per cycle; click to paint of Form2 within them {opens['median']:.2f} ms "
                f"[{opens['q1']:.2f}-{opens['q3']:.2f}]; resident memory +{growth:.2f} KiB per cycle; "
                f"{destroyed} of {count} windows destroyed")
    if profiles:
        add("")
        handoff_ir = [entry["total_ir"] for entry in profiles["handoff"]]
        peer_ir = [entry["total_ir"] for entry in profiles["peer"]]
        last = profiles["handoff"][-1]
        add(f"callgrind, exec to the end of the first frame, offscreen ({len(handoff_ir)} runs each, Ir):")
        add(f"  handoff {min(handoff_ir):,}-{max(handoff_ir):,}; peer {min(peer_ir):,}-{max(peer_ir):,}; "
            f"handoff/peer {statistics.median(handoff_ir) / statistics.median(peer_ir):.3f}")
        add(f"  forms::detail::LoadDescription, inclusive: {last['load_description_inclusive_ir']:,} Ir = "
            f"{100 * last['load_description_inclusive_ir'] / last['total_ir']:.2f} % of the start")
        add(f"    of which building and setting up widgets (forms controls, QWidget): "
            f"{last['widget_building_ir']:,} Ir")
        add(f"  the layer's own work (description loading and binding): {last['own_ir']:,} Ir = "
            f"{100 * last['own_ir'] / last['total_ir']:.2f} % of the start (target < 1 %)")
        add("  its largest parts (self cost plus calls outside the layer):")
        for name, cost in last["top_own"]:
            add(f"    {cost:>10,} Ir  {short(name)}")
        add("  what it calls most, outside the layer:")
        for name, cost in last["top_callees"]:
            add(f"    {cost:>10,} Ir  {short(name)}")
        add("  where else handoff's start costs more than the peer's (inclusive Ir, handoff vs peer):")
        for name, cost, peer_cost in profiles["gap"] or [("nothing above 1 % of the start", 0, 0)]:
            add(f"    {cost:>+10,} Ir  {short(name)} ({cost + peer_cost:,} vs {peer_cost:,})")
        figures["callgrind"] = profiles
    for name, count in failures.items():
        add(f"note: {count} failed runs of {name} were left out")
    for problem in sorted(problems):
        add(f"problem: {problem}")
    return "\n".join(lines), figures


def framed_report(args, framed, failures, problems, meta):
    """The rows with a window manager: each step to the settled frame."""
    lines = [f"Under window managers, to the settled frame (the outer frame where the program leaves it, the "
             f"client drawn there), ms; {args.framed_rounds} alternating rounds after {args.warmup} warm-up "
             f"rounds; cells: handoff / peer medians [IQR of each], ratio of medians (median [IQR] of "
             f"per-round ratios):", ""]
    table = [["window manager", "start to Form1's settled frame", "click on \"Call Form2\" to Form2's settled frame",
              "click on \"call Form3\" to Form3's settled frame", "measured"]]
    figures = {}
    measured = f"{meta['date']} {meta['commit']}"
    def against(samples, key, other):
        """handoff's and the other's summaries, the ratio of their medians and
        the per-round ratios; None where either has no figure."""
        if not samples["handoff"][key] or not samples.get(other, {}).get(key):
            return None
        left, right = summary(samples["handoff"][key]), summary(samples[other][key])
        return left, right, left["median"] / right["median"], paired_ratio(samples, key, other)

    for env_name, samples in framed.items():
        row = [WINDOW_MANAGER_ENVIRONMENTS[env_name]["label"]]
        figures[env_name] = {}
        for key in SETTLED_KEYS:
            compared = against(samples, key, "peer")
            if not compared:
                row.append("-")
                continue
            left, right, ratio, paired = compared
            shown = f"**{ratio:.2f}**" if ratio > 1.0 else f"{ratio:.2f}"
            row.append(f"{fmt(left['median'], 'ms')} / {fmt(right['median'], 'ms')} = {shown} "
                       f"([{fmt(left['q1'], 'ms')}-{fmt(left['q3'], 'ms')}] / "
                       f"[{fmt(right['q1'], 'ms')}-{fmt(right['q3'], 'ms')}]; "
                       f"{paired['median']:.2f} [{paired['q1']:.2f}-{paired['q3']:.2f}])")
            figures[env_name][key] = {"handoff": left, "peer": right, "handoff_over_peer": ratio, "paired": paired}
        table.append(row + [measured])
    lines += markdown(table)
    lines.append("")
    lines.append("Against the peer that places nothing (bench-plain: each window only moved and resized to the "
                 "designed numbers), same rounds; cells: handoff / plain medians, ratio of medians (median [IQR] "
                 "of per-round ratios):")
    lines.append("")
    plain = [table[0]]
    for env_name, samples in framed.items():
        row = [WINDOW_MANAGER_ENVIRONMENTS[env_name]["label"]]
        for key in SETTLED_KEYS:
            compared = against(samples, key, "plain")
            if not compared:
                row.append("-")
                continue
            left, right, ratio, paired = compared
            row.append(f"{fmt(left['median'], 'ms')} / {fmt(right['median'], 'ms')} = {ratio:.2f} "
                       f"({paired['median']:.2f} [{paired['q1']:.2f}-{paired['q3']:.2f}])")
            figures[env_name].setdefault(key, {}).update(
                {"plain": right, "handoff_over_plain": ratio, "paired_plain": paired})
        plain.append(row + [measured])
    lines += markdown(plain)
    lines.append("")
    lines.append("Also measured under them (medians, handoff / peer, ms): to the first drawing of the window, "
                 "which a later move or resize may follow:")
    for env_name, samples in framed.items():
        parts = []
        for key, what in (("start_to_paint_ms", "start"), ("click_second_ms", "Form2"), ("click_third_ms", "Form3")):
            left, right = median_of(samples, "handoff", key), median_of(samples, "peer", key)
            if left is not None and right is not None:
                parts.append(f"{what} {fmt(left, 'ms')} / {fmt(right, 'ms')}")
        lines.append(f"  {WINDOW_MANAGER_ENVIRONMENTS[env_name]['label']}: " + "; ".join(parts))
    for name, count in failures.items():
        lines.append(f"note: {count} failed runs of {name} were left out")
    for problem in sorted(problems):
        lines.append(f"problem: {problem}")
    return lines, figures


def short(name, width=110):
    return name if len(name) <= width else name[:width - 3] + "..."


def metadata(build):
    cpu = platform.processor() or "cpu"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    def output(command):
        try:
            return subprocess.run(command, capture_output=True, text=True, cwd=ROOT, timeout=10).stdout.strip()
        except (OSError, subprocess.SubprocessError):
            return "?"
    # The commit is that of the tree the build was made from.
    source = ROOT
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as cache:
            for line in cache:
                if line.startswith("CMAKE_HOME_DIRECTORY:"):
                    source = line.split("=", 1)[1].strip()
    except OSError:
        pass
    return {
        "date": datetime.date.today().isoformat(),
        "commit": output(["git", "-C", source, "describe", "--always", "--dirty"]),
        "build": os.path.abspath(build),
        "load_before": os.getloadavg(),
        "cpu": cpu,
        "cores": os.cpu_count(),
        "qt": output(["dpkg-query", "-W", "-f=${Version}", "libqt6widgets6"]) or "?",
    }


def in_debian_python():
    """The private displays wait for a window manager with python3-xlib,
    which tools/setup installs for Debian's Python: a python3 of another
    installation earlier on the PATH (pyenv, a virtual environment) hands
    the run over to /usr/bin/python3."""
    try:
        import Xlib  # noqa: F401
    except ImportError:
        debian = "/usr/bin/python3"
        if os.access(debian, os.X_OK) and os.path.realpath(sys.executable) != os.path.realpath(debian):
            print(f"bench: {sys.executable} has no python3-xlib; running under {debian}", file=sys.stderr)
            os.execv(debian, [debian, os.path.abspath(__file__), *sys.argv[1:]])


def main():
    in_debian_python()
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="the CMake build directory")
    parser.add_argument("--handoff", help="the handoff to measure, from another build (default: BUILD/bin/handoff); "
                                          "the peers and the probe stay those of BUILD")
    parser.add_argument("--baseline", help="the handoff of another build (a given commit's, say), whose start is "
                                           "timed beside this build's in the rounds without a window manager")
    parser.add_argument("--runs", "--rounds", type=int, default=20,
                        help="measured rounds per environment, each running every subject once")
    parser.add_argument("--warmup", type=int, default=2, help="unmeasured rounds first")
    parser.add_argument("--environments", default=",".join([*ENVIRONMENTS, *WINDOW_MANAGER_ENVIRONMENTS]),
                        help="which environments, comma-separated (default: all): "
                             + ", ".join([*ENVIRONMENTS, *WINDOW_MANAGER_ENVIRONMENTS]))
    parser.add_argument("--framed-rounds", type=int, default=20,
                        help="measured rounds per window manager's environment, each running handoff and the peer")
    parser.add_argument("--cycles", type=int, default=1000, help="open-and-close cycles per run")
    parser.add_argument("--cycle-runs", type=int, default=2, help="runs of the cycles per program, alternating")
    parser.add_argument("--allocation-cycles", type=int, default=200,
                        help="open-and-close cycles over which allocation calls are counted")
    parser.add_argument("--callgrind-runs", type=int, default=2, help="callgrind profiles per program")
    parser.add_argument("--no-callgrind", action="store_true")
    parser.add_argument("--look", metavar="DIR",
                        help="after each window manager's rounds, one more run of each program, photographed at "
                             "each settled frame into DIR and watched by the end-to-end tests' sampler")
    parser.add_argument("--json", help="where to write the figures (default: BUILD/bench/results.json)")
    # One window manager's row alone, its results written to a file: how the
    # run gives each row a process of its own (python3-xlib, with which the
    # displays wait for a window manager, can serve only displays with the
    # same extensions in one process, and Xwayland's differ from Xvfb's).
    parser.add_argument("--row", help=argparse.SUPPRESS)
    parser.add_argument("--row-out", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.runs < 2:
        parser.error("--runs must be 2 or more")
    if args.look:
        try:
            import Xlib  # noqa: F401  for the tests' sampler
        except ImportError:
            parser.error(f"--look needs python3-xlib, which {sys.executable} does not have; "
                         "tools/setup bench installs it")
    if args.framed_rounds < 2:
        parser.error("--framed-rounds must be 2 or more")
    chosen = [args.row] if args.row else [name.strip() for name in args.environments.split(",") if name.strip()]
    unknown = [name for name in chosen if name not in ENVIRONMENTS and name not in WINDOW_MANAGER_ENVIRONMENTS]
    if unknown or (any(name in ENVIRONMENTS for name in chosen) and "bare" not in chosen):
        parser.error(f"environments are {', '.join(ENVIRONMENTS)} (bare is always one of these when any is), "
                     f"and the window managers' {', '.join(WINDOW_MANAGER_ENVIRONMENTS)}")

    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, on_signal)

    bindir = os.path.join(args.build, "bin")
    binaries = {name: os.path.join(bindir, file) for name, file in {**SUBJECTS, **PLAIN}.items()}
    binaries["probe"] = os.path.join(bindir, "bench-probe")
    binaries["alloc-count"] = os.path.join(bindir, "libbench-alloc-count.so")
    missing = [path for path in binaries.values() if not os.path.exists(path)]
    if args.handoff:
        binaries["handoff"] = os.path.abspath(args.handoff)
        if not os.access(binaries["handoff"], os.X_OK):
            parser.error(f"{args.handoff} is not an executable")
    if args.baseline:
        binaries["baseline"] = os.path.abspath(args.baseline)
        if not os.access(binaries["baseline"], os.X_OK):
            parser.error(f"{args.baseline} is not an executable")
    if missing:
        if not os.path.exists(os.path.join(args.build, "CMakeCache.txt")):
            sys.exit(f"bench: {args.build} is not a configured build; run `make build` first")
        subprocess.run(["cmake", "--build", args.build, "--target", "handoff", "bench-peer", "bench-plain", "bench-floor",
                        "bench-probe", "bench-alloc-count"], check=True)
    # The other toolkits' peers are built where their packages are there.
    for name, file in START_ONLY.items():
        path = os.path.join(bindir, file)
        binaries[name] = path if os.access(path, os.X_OK) else None
        if not binaries[name]:
            print(f"bench: {file} is not built (tools/setup bench installs its toolkit); left out", file=sys.stderr)
    tools = ("Xvfb", "xauth", "dbus-daemon", "dbus-send", "wmctrl", "xprop") + (
        () if args.no_callgrind else ("valgrind",))
    for tool in tools:
        if not shutil.which(tool):
            sys.exit(f"bench: {tool} is missing; tools/setup installs it")
    if not os.access("/usr/libexec/at-spi-bus-launcher", os.X_OK):
        sys.exit("bench: at-spi-bus-launcher is missing; tools/setup installs it")

    workdir = tempfile.mkdtemp(prefix="handoff-bench-")
    session = None
    finished = False
    try:
        all_samples, problems, failures = {}, set(), collections.Counter()
        framed, framed_problems, framed_failures, looks = {}, set(), collections.Counter(), []
        cycle_results, counted = {}, {}
        meta = metadata(os.path.dirname(os.path.dirname(binaries["handoff"])))
        for env_name in chosen:
            if env_name in ENVIRONMENTS:
                session = Session(workdir, env_name, ENVIRONMENTS[env_name])
            elif not args.row:
                found, failed, seen = framed_row(args, binaries, workdir, env_name)
                if found is not None:
                    framed[env_name] = found
                framed_problems |= failed[0]
                framed_failures.update(failed[1])
                looks += seen
                continue
            else:
                # A window manager's row that cannot start is left out, not the run.
                try:
                    session = Session(workdir, env_name, WINDOW_MANAGER_ENVIRONMENTS[env_name])
                except Exception as fault:
                    print(f"bench: {env_name} did not start, left out: {fault!r}", file=sys.stderr)
                    framed_problems.add(f"{env_name}: did not start, left out: {fault!r}")
                    continue
            print(f"bench: {env_name} on {session.display}, work in {session.workdir}", file=sys.stderr)
            if env_name in WINDOW_MANAGER_ENVIRONMENTS:
                samples, found, failed = road(args, binaries, session, framed=True)
                if args.look:
                    looks += look(args, binaries, session)
                framed[env_name] = samples
                framed_problems |= found
                framed_failures.update({f"{env_name}, {name}": count for name, count in failed.items()})
                session.close()
                session = None
                continue
            samples, found, failed = road(args, binaries, session)
            all_samples[env_name] = samples
            problems |= found
            failures.update({f"{env_name}, {name}": count for name, count in failed.items()})
            if env_name == "bare":
                if args.cycles > 0 and args.cycle_runs > 0:
                    cycle_results = cycles(args, binaries, session)
                if args.allocation_cycles > 0:
                    counted = allocations(args, binaries, session)
            session.close()
            session = None
        if args.row:
            with open(args.row_out, "w") as out:
                json.dump({"samples": framed.get(args.row), "problems": sorted(framed_problems),
                           "failures": dict(framed_failures), "looks": looks}, out)
            finished = True
            return
        profiles = None if args.no_callgrind or not all_samples else profile(
            binaries, workdir, args.callgrind_runs)
        meta["load_after"] = os.getloadavg()
        text, figures = report(args, all_samples, problems, failures, cycle_results, counted, profiles,
                               meta) if all_samples else (header(args, meta), {})
        if framed:
            lines, figures["framed"] = framed_report(args, framed, framed_failures, framed_problems, meta)
            text += "\n\n" + "\n".join(lines)
        if looks:
            text += "\n\nOne more run of each, looked at (times from the start or the click):\n" + "\n".join(looks)
        print(text)
        destination = args.json or os.path.join(args.build, "bench", "results.json")
        os.makedirs(os.path.dirname(destination), exist_ok=True)
        with open(destination, "w") as out:
            json.dump({"meta": meta, "figures": figures, "samples": all_samples, "framed_samples": framed,
                       "cycles": cycle_results}, out, indent=1)
        print(f"\nfigures written to {destination}", file=sys.stderr)
        finished = True
    finally:
        if session:
            session.close()
        stop_all()
        # The logs of a failed run stay for a look.
        if finished:
            shutil.rmtree(workdir, ignore_errors=True)
        else:
            print(f"bench: logs kept in {workdir}", file=sys.stderr)


if __name__ == "__main__":
    main()
