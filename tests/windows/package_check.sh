#!/usr/bin/env bash
# What the zip holds, checked from outside: a GUI program (no console window)
# with its icon, its application manifest and its version in its resources,
# every binary stripped, the plugins where Qt looks for them, and the licence
# texts.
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
check "its icon is the one the toolkit's windows take (IDI_ICON1)" grep -q -- "--type=14 --name='IDI_ICON1'" <<<"$resources"
manifest=$work/handoff.manifest
wrestool -x --raw --type=24 --name=1 "$folder/handoff.exe" >"$manifest"
# One element of the manifest, by its path and namespaces, and an attribute
# or its text: manifest_has PATH ATTRIBUTE|text VALUE.
manifest_has() {
    python3 - "$manifest" "$@" <<'PYTHON'
import sys
import xml.etree.ElementTree as ElementTree
path, what, value = sys.argv[2:5]
namespaces = {
    "asm1": "urn:schemas-microsoft-com:asm.v1",
    "asm3": "urn:schemas-microsoft-com:asm.v3",
    "compatibility": "urn:schemas-microsoft-com:compatibility.v1",
    "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
    "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
}
found = ElementTree.parse(sys.argv[1]).getroot().findall(path, namespaces)
got = [(e.text or "").strip() if what == "text" else e.get(what) for e in found]
sys.exit(0 if value in got else 1)
PYTHON
}
check "its manifest declares Windows 10 and 11" manifest_has \
    compatibility:compatibility/compatibility:application/compatibility:supportedOS Id \
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
check "its manifest declares per-monitor (v2) DPI awareness" manifest_has \
    asm3:application/asm3:windowsSettings/ws2016:dpiAwareness text PerMonitorV2
check "its manifest falls back to the system's DPI" manifest_has \
    asm3:application/asm3:windowsSettings/ws2005:dpiAware text true
check "its manifest asks for Common Controls 6" manifest_has \
    "asm1:dependency/asm1:dependentAssembly/asm1:assemblyIdentity[@name='Microsoft.Windows.Common-Controls']" \
    version 6.0.0.0
check "its manifest runs it as the user who starts it" manifest_has \
    asm3:trustInfo/asm3:security/asm3:requestedPrivileges/asm3:requestedExecutionLevel level asInvoker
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
