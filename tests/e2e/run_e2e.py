#!/usr/bin/python3
"""Runs handoff's end-to-end tests on a private desktop of their own.

    run_e2e.py --program build/bin/handoff [--window-manager openbox] [--screens 2] [TestClass[.test_name] ...]

It starts itself again inside a D-Bus session bus of its own with a
temporary HOME and XDG_RUNTIME_DIR; there it starts Xvfb, the accessibility
bus and the window manager, runs the tests, and stops it all, whatever
happened.
"""

import argparse
import os
import sys
import unittest

sys.dont_write_bytecode = True  # leave the source tree as it is
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--window-manager", default="openbox", choices=sorted(harness.WINDOW_MANAGERS))
    parser.add_argument("--screens", type=int, default=1, help="X screens; the tests run on the last")
    args = harness.runner_arguments(parser)

    if not os.environ.get(harness.INNER_MARK):
        return harness.in_private_session(
            [sys.executable, os.path.abspath(__file__), "--program", args.program,
             "--window-manager", args.window_manager, "--screens", str(args.screens), *args.tests])

    desktop = harness.Desktop(args.window_manager, screens=args.screens)
    try:
        import test_handoff
        import test_robustness
        test_handoff.PROGRAM = args.program
        test_handoff.DESKTOP = desktop
        test_handoff.ACCESSIBILITY = harness.Accessibility()
        loader = unittest.TestLoader()
        modules = (test_handoff, test_robustness)
        if args.tests:
            # Each name is looked up in the module that defines its class.
            suite = unittest.TestSuite(
                loader.loadTestsFromName(name, next((m for m in modules if hasattr(m, name.split(".")[0])), modules[0]))
                for name in args.tests)
        else:
            suite = unittest.TestSuite(loader.loadTestsFromModule(m) for m in modules)
        return harness.run_suite(suite, desktop)
    finally:
        desktop.stop()


if __name__ == "__main__":
    sys.exit(main())
