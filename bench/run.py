#!/usr/bin/env python3
"""Measures handoff against a plain-Qt peer and a bare-XCB floor.

On a private Xvfb that it starts itself, with no window manager, it runs the
three programs in turn, many times over, under bench-probe, which times from
outside through the X server: the start to the first drawing of the main
window, the clicks to the first drawing of the second and third windows, the
peak resident memory after the whole road of use, and the cost of opening and
closing the second window a thousand times. Then it profiles the start of
handoff and of the peer up to their first frame with callgrind and tells how
much of it is the layer's own work of loading descriptions. It prints a table;
it asserts nothing, and no test runs it.

    python3 bench/run.py [--build build] [--runs 30] [--cycles 1000]
"""

import argparse
import collections
import datetime
import json
import os
import platform
import re
import secrets
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

SUBJECTS = {
    "handoff": "handoff",
    "peer": "bench-peer",
    "floor": "bench-floor",
}
# The designed windows: caption, frame place and outer size. Without a window
# manager the outer size is the client size.
WINDOWS = {
    "main": ("Form1", 121, 110, 696, 480),
    "second": ("Form2", 81, 154, 344, 406),
    "third": ("Form3", 456, 159, 239, 292),
}
# Where the second window's third text is; the road changes it to "myself".
THIRD_TEXT = "114,228,120,29"
TARGET = 1.05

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


class Xvfb:
    """A private X server on a display number that the server picks free."""

    def __init__(self, workdir):
        self.auth = os.path.join(workdir, "Xauthority")
        cookie = secrets.token_hex(16)
        open(self.auth, "wb").close()
        # The server accepts every cookie in its file, whatever display the
        # entry names; clients look up theirs by the display number.
        subprocess.run(["xauth", "-q", "-f", self.auth, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie], check=True)
        reader, writer = os.pipe()
        self.log = open(os.path.join(workdir, "xvfb.log"), "w")
        self.process = start(
            ["Xvfb", "-displayfd", str(writer), "-nolisten", "tcp", "-noreset", "-screen", "0", "1280x1024x24",
             "-fp", "built-ins", "-auth", self.auth],
            pass_fds=(writer,), stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        os.close(writer)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([reader], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(reader, 16) if ready else b""
            if not chunk:
                os.close(reader)
                raise RuntimeError(f"Xvfb did not start; see {self.log.name}")
            number += chunk
        os.close(reader)
        self.display = f":{int(number)}"
        subprocess.run(["xauth", "-q", "-f", self.auth, "add", self.display, "MIT-MAGIC-COOKIE-1", cookie], check=True)

    def close(self):
        stop(self.process)
        self.log.close()


def environment(workdir, xvfb=None):
    """The programs' environment: a bare headless session, the same for all."""
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("QT_", "WAYLAND_", "DBUS_SESSION", "SESSION_MANAGER", "XDG_SESSION",
                                  "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "DISPLAY", "XAUTHORITY"))}
    runtime = os.path.join(workdir, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env["XDG_RUNTIME_DIR"] = runtime
    if xvfb:
        env.update(DISPLAY=xvfb.display, XAUTHORITY=xvfb.auth, QT_QPA_PLATFORM="xcb")
    else:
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


def check_windows(name, result, problems):
    for key, (title, x, y, width, height) in WINDOWS.items():
        shown = result.get(key)
        if shown and (shown["title"], shown["x"], shown["y"], shown["width"], shown["height"]) != (
                title, x, y, width, height):
            problems.add(f"{name}: the {key} window is {shown}, not {title} at {x},{y} {width}x{height}")
    if name != "floor" and result.get("second_changed") is not True:
        problems.add(f"{name}: the second window's third text did not change on the road")
    if result.get("exit_status") != 0:
        problems.add(f"{name}: ended with status {result.get('exit_status')}")


def road(args, binaries, env, workdir):
    """Alternating runs of the whole road for every subject."""
    samples = {name: collections.defaultdict(list) for name in SUBJECTS}
    problems, failures = set(), collections.Counter()
    names = list(SUBJECTS)
    total = args.warmup + args.runs
    for index in range(total):
        # Each round starts with another subject, so that none always runs
        # right after the same one.
        order = names[index % len(names):] + names[:index % len(names)]
        for name in order:
            command = [binaries["probe"], "road", "--log", os.path.join(workdir, f"{name}.log")]
            if name != "floor":
                command += ["--changes", THIRD_TEXT]
            code, out, err = run(command + ["--", binaries[name]], timeout=120, env=env)
            if code != 0:
                failures[name] += 1
                print(f"  {name}: run {index + 1} failed: {err.strip()}", file=sys.stderr)
                if failures[name] > max(3, args.runs // 10):
                    raise RuntimeError(f"{name} failed {failures[name]} times; see {workdir}/{name}.log")
                continue
            result = json.loads(out)
            check_windows(name, result, problems)
            if index < args.warmup:
                continue
            for key in ("start_to_paint_ms", "start_to_map_ms", "click_second_ms", "click_third_ms",
                        "vm_hwm_kib"):
                samples[name][key].append(result[key])
            samples[name]["round"].append(index)
        print(f"  round {index + 1}/{total}" + (" (warm-up)" if index < args.warmup else ""),
              file=sys.stderr, end="\r")
    print(file=sys.stderr)
    return samples, problems, failures


def cycles(args, binaries, env, workdir):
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


def paired_ratio(samples, key, other):
    """Per round, handoff over the other subject: the pairs ran side by side."""
    left = dict(zip(samples["handoff"]["round"], samples["handoff"][key]))
    right = dict(zip(samples[other]["round"], samples[other][key]))
    ratios = [left[r] / right[r] for r in left if r in right and right[r] > 0]
    return summary(ratios) if ratios else None


def report(args, samples, problems, failures, cycle_results, profiles, meta):
    lines = []
    add = lines.append
    add(f"handoff benchmark, {meta['date']}, {meta['commit']}")
    add(f"{meta['cpu']}, {meta['cores']} cores; Qt {meta['qt']}; Xvfb {meta['display']} 1280x1024x24, "
        f"no window manager")
    add(f"{args.runs} alternating runs per program after {args.warmup} warm-up rounds; "
        f"cells: median [IQR] (min-max); ratios of medians, and the median [IQR] of per-round ratios")
    add("")
    table = [["measure", "handoff", "peer (plain Qt)", "floor (XCB)", "handoff/peer", "handoff/floor"]]
    rows = [
        ("cold start to first paint, ms", "start_to_paint_ms", "ms", True),
        ("click to paint, Form2, ms", "click_second_ms", "ms", True),
        ("click to paint, Form3, ms", "click_third_ms", "ms", True),
        ("peak resident memory, MiB", "vm_hwm_kib", "MiB", False),
    ]
    figures = {}
    for title, key, unit, with_floor in rows:
        stats = {name: summary(samples[name][key]) for name in SUBJECTS if samples[name][key]}
        versus_peer = stats["handoff"]["median"] / stats["peer"]["median"]
        paired = paired_ratio(samples, key, "peer")
        floor_text = "-"
        if "floor" in stats:
            floor_text = f"{stats['handoff']['median'] / stats['floor']['median']:.1f}" + (
                "" if with_floor else " (info)")
        table.append([title, cell(stats["handoff"], unit), cell(stats["peer"], unit),
                      cell(stats["floor"], unit) if "floor" in stats else "-",
                      f"{versus_peer:.3f} ({paired['median']:.3f} [{paired['q1']:.3f}-{paired['q3']:.3f}])",
                      floor_text])
        figures[key] = {"stats": stats, "handoff_over_peer": versus_peer, "paired": paired}
    if cycle_results:
        stats, means = {}, {}
        for name, runs in cycle_results.items():
            stats[name] = summary([value for result in runs for value in result["cycle_ms"]])
            means[name] = sum(result["total_s"] for result in runs) * 1000 / sum(result["cycles"] for result in runs)
        ratio = stats["handoff"]["median"] / stats["peer"]["median"]
        table.append([f"open+close Form2, ms per cycle", cell(stats["handoff"], "ms"), cell(stats["peer"], "ms"),
                      "-", f"{ratio:.3f} (means {means['handoff'] / means['peer']:.3f})", "-"])
        figures["cycle_ms"] = {"stats": stats, "mean_ms": means, "handoff_over_peer": ratio}
    widths = [max(len(row[column]) for row in table) for column in range(len(table[0]))]
    for index, row in enumerate(table):
        add("| " + " | ".join(text.ljust(width) for text, width in zip(row, widths)) + " |")
        if index == 0:
            add("|" + "|".join("-" * (width + 2) for width in widths) + "|")
    add("")
    verdicts = []
    for title, key in (("cold start", "start_to_paint_ms"), ("click to Form2", "click_second_ms"),
                       ("click to Form3", "click_third_ms"), ("memory", "vm_hwm_kib")):
        ratio, paired = figures[key]["handoff_over_peer"], figures[key]["paired"]
        verdict = "met" if ratio <= TARGET else (
            "within the spread" if paired["q1"] <= TARGET else "not met")
        verdicts.append(f"{title} {ratio:.3f} {verdict}")
    add(f"target handoff/peer <= {TARGET}: " + "; ".join(verdicts))
    add("")
    add("Also measured (medians):")
    starts = {name: summary(samples[name]["start_to_map_ms"])["median"] for name in SUBJECTS}
    add("  exec to map of the main window, ms: " + ", ".join(f"{name} {value:.2f}" for name, value in starts.items()))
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


def short(name, width=110):
    return name if len(name) <= width else name[:width - 3] + "..."


def metadata(display):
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
    return {
        "date": datetime.date.today().isoformat(),
        "commit": output(["git", "describe", "--always", "--dirty"]),
        "cpu": cpu,
        "cores": os.cpu_count(),
        "qt": output(["dpkg-query", "-W", "-f=${Version}", "libqt6widgets6"]) or "?",
        "display": display,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="the CMake build directory")
    parser.add_argument("--runs", type=int, default=30, help="measured runs of the road per program")
    parser.add_argument("--warmup", type=int, default=3, help="unmeasured rounds first")
    parser.add_argument("--cycles", type=int, default=1000, help="open-and-close cycles per run")
    parser.add_argument("--cycle-runs", type=int, default=2, help="runs of the cycles per program, alternating")
    parser.add_argument("--callgrind-runs", type=int, default=2, help="callgrind profiles per program")
    parser.add_argument("--no-callgrind", action="store_true")
    parser.add_argument("--json", help="where to write the figures (default: BUILD/bench/results.json)")
    args = parser.parse_args()
    if args.runs < 2:
        parser.error("--runs must be 2 or more")

    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, on_signal)

    bindir = os.path.join(args.build, "bin")
    binaries = {name: os.path.join(bindir, file) for name, file in SUBJECTS.items()}
    binaries["probe"] = os.path.join(bindir, "bench-probe")
    missing = [path for path in binaries.values() if not os.access(path, os.X_OK)]
    if missing:
        if not os.path.exists(os.path.join(args.build, "CMakeCache.txt")):
            sys.exit(f"bench: {args.build} is not a configured build; run `make build` first")
        subprocess.run(["cmake", "--build", args.build, "--target", "handoff", "bench-peer", "bench-floor",
                        "bench-probe"], check=True)
    for tool in ("Xvfb", "xauth") + (() if args.no_callgrind else ("valgrind",)):
        if not shutil.which(tool):
            sys.exit(f"bench: {tool} is missing; tools/setup installs it")

    workdir = tempfile.mkdtemp(prefix="handoff-bench-")
    xvfb = None
    finished = False
    try:
        xvfb = Xvfb(workdir)
        print(f"bench: Xvfb on {xvfb.display}, work in {workdir}", file=sys.stderr)
        env = environment(workdir, xvfb)
        samples, problems, failures = road(args, binaries, env, workdir)
        cycle_results = cycles(args, binaries, env, workdir) if args.cycles > 0 and args.cycle_runs > 0 else {}
        meta = metadata(xvfb.display)
        xvfb.close()
        xvfb = None
        profiles = None if args.no_callgrind else profile(binaries, workdir, args.callgrind_runs)
        text, figures = report(args, samples, problems, failures, cycle_results, profiles, meta)
        print(text)
        destination = args.json or os.path.join(args.build, "bench", "results.json")
        os.makedirs(os.path.dirname(destination), exist_ok=True)
        with open(destination, "w") as out:
            json.dump({"meta": meta, "figures": figures, "samples": samples,
                       "cycles": cycle_results}, out, indent=1)
        print(f"\nfigures written to {destination}", file=sys.stderr)
        finished = True
    finally:
        if xvfb:
            xvfb.close()
        stop_all()
        # The logs of a failed run stay for a look.
        if finished:
            shutil.rmtree(workdir, ignore_errors=True)
        else:
            print(f"bench: logs kept in {workdir}", file=sys.stderr)


if __name__ == "__main__":
    main()
