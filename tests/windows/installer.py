#!/usr/bin/env python3
"""The installer under Wine, in a prefix of its own: a silent install (/S)
puts the program, its Start-menu entry and its uninstall entry in place,
for the user and without administrator rights; the installed program walks
the road (road.py) with nothing but its own folder; the silent uninstall
leaves nothing of it behind."""

import argparse
import glob
import os
import subprocess
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\handoff"


def files_under(root):
    found = set()
    for directory, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(directory, name), root))
    return found


def uninstalling(prefix):
    """Whether the uninstaller's copy still runs in the prefix."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read()
            with open(f"/proc/{pid}/environ", "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if b"Un.exe" in command and b"WINEPREFIX=" + prefix.encode() in environment:
            return True
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--session", required=True)
    parser.add_argument("--setup", required=True, help="handoff-VERSION-setup.exe")
    parser.add_argument("--zip", required=True, help="handoff-VERSION-windows-x86_64.zip, what it must install")
    parser.add_argument("--helper", required=True, help="window_rects.exe")
    parser.add_argument("--shots", required=True)
    args = parser.parse_args()

    session = os.path.abspath(args.session)
    subprocess.run([os.path.join(HERE, "wine-session"), session, "stop"], check=True)
    subprocess.run(["rm", "-rf", session], check=True)
    subprocess.run([os.path.join(HERE, "wine-session"), session, "start"], check=True)
    failures = []

    def check(what, ok, detail=""):
        print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail else ""), flush=True)
        if not ok:
            failures.append(what)

    try:
        env = dict(os.environ)
        with open(os.path.join(session, "env")) as lines:
            env.update(line.rstrip("\n").split("=", 1) for line in lines)
        drive = os.path.join(session, "prefix", "drive_c")

        def key_present():
            return subprocess.run(["wine", "reg", "query", KEY], env=env, capture_output=True).returncode == 0

        # Wine's own folder changes as Wine runs; the rest is the user's.
        before = {f for f in files_under(drive) if not f.startswith("windows" + os.sep)}

        status = subprocess.run(["wine", args.setup, "/S"], env=env, timeout=120).returncode
        check("the silent install ends with status 0", status == 0, f"status {status}")
        installed = glob.glob(os.path.join(drive, "users", "*", "AppData", "Local", "Programs", "handoff"))
        check("it installs into the user's programs folder", len(installed) == 1, str(installed))
        if len(installed) != 1:
            return 1
        folder = installed[0]
        with zipfile.ZipFile(args.zip) as packed:
            expected = {os.path.relpath(n, n.split("/")[0]).replace("/", os.sep)
                        for n in packed.namelist() if not n.endswith("/")}
        check("it installs what the zip holds, and its uninstaller",
              files_under(folder) == expected | {"uninstall.exe"},
              f"more {sorted(files_under(folder) - expected - {'uninstall.exe'})}, "
              f"missing {sorted((expected | {'uninstall.exe'}) - files_under(folder))}")
        shortcuts = glob.glob(os.path.join(drive, "users", "*", "AppData", "Roaming", "Microsoft", "Windows",
                                           "Start Menu", "Programs", "handoff.lnk"))
        check("it puts a Start-menu entry for the user", len(shortcuts) == 1, str(shortcuts))
        check("it registers its uninstaller for the user", key_present())

        # The installed program on its own: no DLL path from the build.
        road = subprocess.run([sys.executable, os.path.join(HERE, "road.py"), "--session", session,
                               "--dll-path", "", "--program", os.path.join(folder, "handoff.exe"),
                               "--helper", args.helper, "--shots", args.shots], timeout=240)
        check("the installed program walks the road", road.returncode == 0)

        # The uninstaller copies itself out of the folder and runs from
        # there, so the command returns before it is done; Windows removes
        # that copy at the next restart, as the uninstaller asks it to.
        status = subprocess.run(["wine", os.path.join(folder, "uninstall.exe"), "/S"], env=env,
                                timeout=120).returncode
        check("the silent uninstall starts with status 0", status == 0, f"status {status}")
        deadline = time.monotonic() + 60
        while os.path.exists(folder) and time.monotonic() < deadline:
            time.sleep(0.2)
        check("the uninstall removes the program's folder", not os.path.exists(folder))
        check("the uninstall removes its registry entry", not key_present())
        while uninstalling(env["WINEPREFIX"]) and time.monotonic() < deadline:
            time.sleep(0.2)
        subprocess.run(["wine", "wineboot", "--restart"], env=env, timeout=120)
        after = {f for f in files_under(drive) if not f.startswith("windows" + os.sep)}
        check("after a restart the uninstall has left no file behind", after <= before, str(sorted(after - before)))
    finally:
        subprocess.run([os.path.join(HERE, "wine-session"), session, "stop"])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
