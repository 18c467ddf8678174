#!/usr/bin/env python3
"""The installer under Wine, in a prefix of its own: it declares itself DPI
aware; a silent install (/S)
puts the program, its Start-menu entry and its uninstall entry in place,
for the user and without administrator rights; the installed program walks
the road (road.py) with nothing but its own folder; while it runs, the
installer and the uninstaller change nothing (the installer ends with
status 3); the silent uninstall leaves nothing of it behind; and an install
over an earlier version leaves one program, one entry and none of the
earlier version's files; and taken page by page with Enter, the installer
shows the licence, the folder and a last page whose "Run handoff" starts
the program, and names no NSIS."""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\handoff"
NSI = os.path.join(HERE, "..", "..", "tools", "windows", "installer.nsi")
# The installer's exit status while handoff runs.
RUNNING = 3


def files_under(root):
    found = set()
    for directory, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(directory, name), root))
    return found


def state_of(root):
    """Each file under root with its size and time."""
    return {name: (os.stat(os.path.join(root, name)).st_size, os.stat(os.path.join(root, name)).st_mtime_ns)
            for name in files_under(root)}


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


def earlier_installer(build, work):
    """An installer of an earlier version, 0.9, from the same script and the
    same program, with one file more than this version has."""
    stage = glob.glob(os.path.join(build, "stage", "handoff-*"))[0]
    old = os.path.join(work, "handoff-0.9")
    shutil.copytree(stage, old)
    with open(os.path.join(old, "README-0.9.txt"), "w") as f:
        f.write("A file that only version 0.9 has.\r\n")
    files = os.path.join(work, "files.nsh")
    with open(files, "w") as f:
        for name in sorted(files_under(old)):
            f.write(f'    Delete "$INSTDIR\\{name.replace(os.sep, chr(92))}"\n')
        for directory in sorted({os.path.dirname(n) for n in files_under(old) if os.path.dirname(n)}, reverse=True):
            f.write(f'    RMDir "$INSTDIR\\{directory.replace(os.sep, chr(92))}"\n')
    setup = os.path.join(work, "handoff-0.9-setup.exe")
    subprocess.run(["makensis", "-V2", "-NOCD", "-DVERSION=0.9", f"-DSTAGE={old}", f"-DFILES={files}",
                    f"-DICON={os.path.join(build, 'src', 'handoff.ico')}",
                    f"-DWIZARD={os.path.join(build, 'stage', 'wizard.bmp')}", f"-DOUTFILE={setup}", NSI],
                   check=True)
    return setup


def windows(env, helper):
    """The titled top-level windows (window_rects.exe): title, then the
    outer frame's x, y, width and height."""
    out = subprocess.run(["wine", helper], env=env, capture_output=True, text=True, timeout=60).stdout
    # NSIS ends its caption with a space.
    return [(line.split("\t")[0].strip(), *(int(v) for v in line.split("\t")[1].split()))
            for line in out.splitlines() if line.count("\t") >= 2]


def wait_window(env, helper, title, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if any(w[0] == title for w in windows(env, helper)):
            return True
        time.sleep(0.2)
    return False


def read_window(env, helper, title, shot, until, timeout=30):
    """What OCR reads in the window once it shows the text UNTIL (or the
    timeout is up); its screenshot goes to SHOT."""
    deadline = time.monotonic() + timeout
    read = ""
    while time.monotonic() < deadline:
        found = [w for w in windows(env, helper) if w[0] == title]
        if found:
            _, x, y, width, height = found[0]
            subprocess.run(["import", "-window", "root", shot], env=env, check=True)
            crop = shot.replace(".png", "-crop.png")
            subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-colorspace", "Gray",
                            "-resize", "300%", crop], check=True)
            read = " ".join(subprocess.run(["tesseract", crop, "-"], capture_output=True, text=True,
                                           env=env).stdout.split())
            if until in read:
                return read
        time.sleep(0.5)
    return read


def entry_version(setup):
    """The version in handoff-VERSION-setup.exe."""
    return os.path.basename(setup).split("-")[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--session", required=True)
    parser.add_argument("--setup", required=True, help="handoff-VERSION-setup.exe")
    parser.add_argument("--zip", required=True, help="handoff-VERSION-windows-x86_64.zip, what it must install")
    parser.add_argument("--build", required=True, help="the Windows build, whose stage the installer packed")
    parser.add_argument("--helper", required=True, help="window_rects.exe")
    parser.add_argument("--icons", required=True, help="data/icons")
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

    work = tempfile.mkdtemp(prefix="installer-")
    try:
        env = dict(os.environ)
        with open(os.path.join(session, "env")) as lines:
            env.update(line.rstrip("\n").split("=", 1) for line in lines)
        drive = os.path.join(session, "prefix", "drive_c")

        def wine(*command, timeout=120):
            return subprocess.run(["wine", *command], env=env, timeout=timeout).returncode

        def entry():
            """The uninstall entry's values, or None."""
            out = subprocess.run(["wine", "reg", "query", KEY], env=env, capture_output=True, text=True)
            if out.returncode != 0:
                return None
            values = {}
            for line in out.stdout.splitlines():
                parts = line.split(None, 2)
                if len(parts) == 3 and parts[1].startswith("REG_"):
                    values[parts[0]] = parts[2]
            return values

        def entries():
            """The Apps entries of handoff, by their display names."""
            out = subprocess.run(["wine", "reg", "query", r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall",
                                  "/s"], env=env, capture_output=True, text=True).stdout
            return [line for line in out.splitlines() if "DisplayName" in line and "handoff" in line]

        def programs():
            # Not through the links Wine makes from the user's folders to
            # the home directory, which may hold anything (a build tree).
            users = os.path.join(drive, "users")
            return [os.path.join(users, name) for name in files_under(users)
                    if os.path.basename(name) == "handoff.exe"]

        def user_files():
            # Wine's own folder changes as Wine runs; the rest is the user's.
            return {f for f in files_under(drive) if not f.startswith("windows" + os.sep)}

        def uninstall(folder, what):
            # The uninstaller copies itself out of the folder and runs from
            # there, so the command returns before it is done; Windows
            # removes that copy at the next restart, as the uninstaller asks.
            status = wine(os.path.join(folder, "uninstall.exe"), "/S")
            check(f"{what}: the silent uninstall starts with status 0", status == 0, f"status {status}")
            deadline = time.monotonic() + 60
            while os.path.exists(folder) and time.monotonic() < deadline:
                time.sleep(0.2)
            check(f"{what}: the uninstall removes the program's folder", not os.path.exists(folder))
            check(f"{what}: the uninstall removes its registry entry", entry() is None)
            while uninstalling(env["WINEPREFIX"]) and time.monotonic() < deadline:
                time.sleep(0.2)
            wine("wineboot", "--restart")

        manifest = subprocess.run(["wrestool", "-x", "--raw", "--type=24", args.setup], capture_output=True,
                                  text=True).stdout
        check("the installer is drawn at the screen's DPI",
              '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>' in manifest)

        before = user_files()
        status = wine(args.setup, "/S")
        check("the silent install ends with status 0", status == 0, f"status {status}")
        installed = glob.glob(os.path.join(drive, "users", "*", "AppData", "Local", "Programs", "handoff"))
        check("it installs into the user's programs folder", len(installed) == 1, str(installed))
        if len(installed) != 1:
            return 1
        folder = installed[0]
        with zipfile.ZipFile(args.zip) as packed:
            expected = {os.path.relpath(n, n.split("/")[0]).replace("/", os.sep)
                        for n in packed.namelist() if not n.endswith("/")}
        expected |= {"uninstall.exe"}
        check("it installs what the zip holds, and its uninstaller", files_under(folder) == expected,
              f"more {sorted(files_under(folder) - expected)}, missing {sorted(expected - files_under(folder))}")
        shortcuts = glob.glob(os.path.join(drive, "users", "*", "AppData", "Roaming", "Microsoft", "Windows",
                                           "Start Menu", "Programs", "handoff.lnk"))
        check("it puts a Start-menu entry for the user", len(shortcuts) == 1, str(shortcuts))
        values = entry() or {}
        check("it registers its uninstaller for the user", values.get("UninstallString", "").endswith('uninstall.exe"'),
              str(values))
        # In KB: what the folder holds, within the rounding of each file.
        size = sum(os.path.getsize(os.path.join(folder, f)) for f in files_under(folder)) / 1024
        estimated = int(values.get("EstimatedSize", "0"), 16)
        check("its entry gives the installed size", abs(estimated - size) <= len(expected) + 1,
              f"EstimatedSize {estimated} KB, the folder {size:.0f} KB")
        check("its entry gives no web address, as there is none", "URLInfoAbout" not in values, str(values))

        # The installed program on its own: no DLL path from the build.
        road = subprocess.run([sys.executable, os.path.join(HERE, "road.py"), "--session", session,
                               "--dll-path", "", "--program", os.path.join(folder, "handoff.exe"),
                               "--helper", args.helper, "--icons", args.icons, "--shots", args.shots],
                              timeout=240)
        check("the installed program walks the road", road.returncode == 0)

        # While it runs, neither the installer nor the uninstaller touches it.
        running = subprocess.Popen([os.path.join(HERE, "wine-run"), session, "", os.path.join(folder, "handoff.exe")],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and not any(w[0] == "Form1" for w in windows(env, args.helper)):
                time.sleep(0.2)
            files, registered = state_of(folder), entry()
            status = wine(args.setup, "/S")
            check(f"a silent install while handoff runs ends with status {RUNNING}", status == RUNNING,
                  f"status {status}")
            check("and changes no file and no entry", state_of(folder) == files and entry() == registered)
            wine(os.path.join(folder, "uninstall.exe"), "/S")
            deadline = time.monotonic() + 60
            while uninstalling(env["WINEPREFIX"]) and time.monotonic() < deadline:
                time.sleep(0.2)
            check("a silent uninstall while handoff runs removes nothing",
                  state_of(folder) == files and entry() == registered)
        finally:
            subprocess.run(["wmctrl", "-F", "-c", "Form1"], env=env)
            try:
                running.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.killpg(running.pid, 9)

        uninstall(folder, "the install")
        after = user_files()
        check("after a restart the uninstall has left no file behind", after <= before, str(sorted(after - before)))

        # Over an earlier version: one program and one entry, and nothing
        # of the earlier version's own.
        status = wine(earlier_installer(args.build, work), "/S")
        check("the earlier version installs", status == 0 and entry() is not None
              and entry().get("DisplayVersion") == "0.9", f"status {status}, {entry()}")
        status = wine(args.setup, "/S")
        check("the install over it ends with status 0", status == 0, f"status {status}")
        values = entry() or {}
        check("one Apps entry is left, this version's",
              len(entries()) == 1 and values.get("DisplayVersion") == entry_version(args.setup),
              f"{entries()}, {values.get('DisplayVersion')}")
        check("one program is left", programs() == [os.path.join(folder, "handoff.exe")], str(programs()))
        check("with this version's files and none of the earlier one's", files_under(folder) == expected,
              f"more {sorted(files_under(folder) - expected)}, missing {sorted(expected - files_under(folder))}")
        uninstall(folder, "the upgrade")
        after = user_files()
        check("after a restart the upgrade's uninstall has left no file behind", after <= before,
              str(sorted(after - before)))

        # As a person installs it: the pages, read off the screen, taken
        # with Enter (I Agree, Install, Finish), and the last page's "Run
        # handoff", ticked, starting the program.
        setup = subprocess.Popen(["wine", args.setup], env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            title = f"handoff {entry_version(args.setup)} Setup"
            for page, words in (("licence", ["License Agreement", "I Agree"]),
                                ("folder", ["Choose Install Location", "Install"]),
                                # Its "Run handoff" box, with the focus's
                                # dotted frame, OCR does not read: what it
                                # does is checked instead.
                                ("last", ["Completing handoff", "Finish"])):
                read = read_window(env, args.helper, title, os.path.join(args.shots, f"setup-{page}.png"),
                                   words[0])
                check(f"the {page} page shows {words}", all(w in read for w in words), repr(read))
                check(f"the {page} page names no NSIS", "Nullsoft" not in read and "NSIS" not in read)
                subprocess.run(["xdotool", "key", "Return"], env=env, check=True)
            started = wait_window(env, args.helper, "Form1")
            check("Run handoff on the last page starts the program", started)
            subprocess.run(["wmctrl", "-F", "-c", "Form1"], env=env)
            setup.wait(timeout=60)
        finally:
            if setup.poll() is None:
                os.killpg(setup.pid, 9)
        deadline = time.monotonic() + 30
        while any(w[0] == "Form1" for w in windows(env, args.helper)) and time.monotonic() < deadline:
            time.sleep(0.2)
        uninstall(folder, "the install by its pages")
    finally:
        shutil.rmtree(work, ignore_errors=True)
        subprocess.run([os.path.join(HERE, "wine-session"), session, "stop"])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
