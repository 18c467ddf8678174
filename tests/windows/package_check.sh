#!/usr/bin/env bash
# What the zip holds, checked from outside: a GUI program (no console window)
# with its icon and version in its resources, every binary stripped, the
# plugins where Qt looks for them, and the licence texts.
#   package_check.sh ZIP VERSION
set -euo pipefail
zip=${1:?usage: $0 ZIP VERSION}
version=${2:?usage: $0 ZIP VERSION}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
folder=$work/handoff-$version
failures=0
check() {
    local what=$1
    shift
    if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
check "the zip holds one folder, handoff-$version" test "$(ls "$work")" = "handoff-$version"
check "handoff.exe is a GUI program" \
    grep -q 'Subsystem.*(Windows GUI)' <(x86_64-w64-mingw32-objdump -p "$folder/handoff.exe")
resources=$(wrestool -l "$folder/handoff.exe")
check "it carries an icon" grep -q -- '--type=14' <<<"$resources"
check "it carries version information" grep -q -- '--type=16' <<<"$resources"
check "its version information gives $version" \
    grep -qx "$version" <(wrestool -x --raw --type=16 "$folder/handoff.exe" | x86_64-w64-mingw32-strings -el -n 3)
icon=$work/handoff.ico
wrestool -x --type=14 "$folder/handoff.exe" >"$icon"
check "its icon has the sizes 16 to 256" \
    test "$(icotool -l "$icon" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')" = "16 32 48 64 128 256 "
check "platforms/qwindows.dll is where Qt looks for it" test -f "$folder/platforms/qwindows.dll"
# The vista style's plugin has the name of its Qt: qwindowsvistastyle up to
# 6.6, qmodernwindowsstyle from 6.7.
vista_style_alone() {
    case $(cd "$folder/styles" && ls) in
    qwindowsvistastyle.dll | qmodernwindowsstyle.dll) ;;
    *) return 1 ;;
    esac
}
check "the vista style's plugin, alone, is where Qt looks for it" vista_style_alone
while IFS= read -r binary; do
    check "${binary#"$folder/"} is stripped" \
        test -z "$(x86_64-w64-mingw32-objdump -h "$binary" | grep -E '\.debug_|\.stab')"
done < <(find "$folder" -name '*.exe' -o -name '*.dll')
for text in LICENSE.txt Qt-NOTICE.txt Qt-LGPL-3.txt Qt-GPL-3.txt; do
    check "$text is there" test -s "$folder/$text"
done
check "the program's licence is its MIT licence" grep -q '^MIT License' "$folder/LICENSE.txt"
exit $((failures > 0))
