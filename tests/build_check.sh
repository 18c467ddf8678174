#!/usr/bin/env bash
# The build refuses a description that does not fit its window class, with
# the line the program would print: a copy of the tree with a misspelt
# property in Form1's description must fail `cmake --build`.
#   build_check.sh SOURCE_DIR
set -u
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/tree"
tar -C "$source" --exclude=./.git --exclude=./build --exclude='./build-*' --exclude='./obj-*' -cf - . \
    | tar -C "$work/tree" -xf -
sed -i 's/"Caption": "Form1"/"Capton": "Form1"/' "$work/tree/src/Unit1.json"
line=$(grep -n '"Capton"' "$work/tree/src/Unit1.json" | cut -d: -f1)
expected="handoff: Unit1.json:$line: Form1.Capton: unknown property"

cmake -S "$work/tree" -B "$work/build" -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 \
    || { echo "FAIL: the copy does not configure"; cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" --target check-windows -j 2 >"$work/build.log" 2>&1
status=$?
if [ "$status" -eq 0 ] || ! grep -qxF "$expected" "$work/build.log"; then
    echo "FAIL: build status $status, expected it to fail with: $expected"
    tail -20 "$work/build.log" | sed 's/^/    /'
    exit 1
fi
echo "PASS: the build fails with: $expected"
