#!/usr/bin/env bash
# When the X server goes away under it, the program ends by itself with a
# clear line on stderr and a non-zero status: no hang, no core dump.
set -u
program=$1
work=$(mktemp -d)
xvfb=
app=
cleanup() {
    [ -n "$app" ] && kill -9 "$app" 2>/dev/null
    [ -n "$xvfb" ] && kill -9 "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 10 -u "$displayfd" display || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"
unset WAYLAND_DISPLAY

"$program" 2>"$work/stderr" &
app=$!
for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Form1"' && break
    sleep 0.1
done
xwininfo -root -tree 2>/dev/null | grep -q '"Form1"' || { echo "FAIL: the main window never showed"; exit 1; }

kill -9 "$xvfb"
wait "$xvfb" 2>/dev/null
xvfb=
status=
for _ in $(seq 100); do
    if ! kill -0 "$app" 2>/dev/null; then
        wait "$app"
        status=$?
        break
    fi
    sleep 0.1
done
app_pid=$app
app=
if [ -z "$status" ]; then
    kill -9 "$app_pid" 2>/dev/null
    echo "FAIL: the program hung after losing its display"
    exit 1
fi
lines=$(grep -c . "$work/stderr")
if [ "$status" -eq 0 ] || [ "$status" -gt 128 ] || [ "$lines" -ne 1 ]; then
    echo "FAIL: status $status, stderr:"
    sed 's/^/    /' "$work/stderr"
    exit 1
fi
echo "PASS: status $status: $(cat "$work/stderr")"
echo "1 passed, 0 failed"
