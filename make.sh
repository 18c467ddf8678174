#!/bin/sh
# The way in on a bare Debian: installs make when it is missing, then hands
# over to make, whose targets install what they use: `./make.sh run`,
# `./make.sh test`; other make arguments pass through (`./make.sh test
# JOBS=6`).
set -e
cd "$(dirname "$0")"
if ! command -v make >/dev/null 2>&1; then
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
        echo "make.sh: installing packages needs root: run it as root, or install sudo" >&2
        exit 1
    fi
    tools/setup bootstrap
fi
exec make "$@"
