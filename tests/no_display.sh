#!/usr/bin/env bash
# Started where no display can be opened, the program says so in one line on
# stderr and exits with status 1, with no core dump.
set -u
program=$1
failures=0

check() {
    local name=$1
    shift
    local stderr status
    stderr=$(env "$@" "$program" 2>&1 >/dev/null)
    status=$?
    local lines
    lines=$(printf '%s\n' "$stderr" | grep -c .)
    if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -q 'cannot open a display' <<<"$stderr"; then
        echo "FAIL: $name: status $status, stderr:"
        printf '%s\n' "$stderr" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "PASS: $name: $stderr"
    fi
}

check "no DISPLAY set" -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb
check "a DISPLAY nobody serves" -u WAYLAND_DISPLAY DISPLAY=:4711 QT_QPA_PLATFORM=xcb
check "no platform chosen and no display" -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM

echo "$((3 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
