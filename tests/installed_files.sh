#!/usr/bin/env bash
# `cmake --install` lays out the program and what a desktop needs to list it,
# and each of those files passes its format's own validator.
#   installed_files.sh BUILD_DIR APP_ID
set -u
build=$1
id=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0

report() { # name, status, output
    if [ "$2" -ne 0 ] || [ -n "$3" ]; then
        echo "FAIL: $1 (status $2)"
        printf '%s\n' "$3" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "PASS: $1"
    fi
}

out=$(cmake --install "$build" --prefix "$root/usr" 2>&1 >/dev/null)
report "cmake --install" $? "$out"

expected="usr/bin/handoff
usr/share/applications/$id.desktop
usr/share/icons/hicolor/128x128/apps/$id.png
usr/share/icons/hicolor/16x16/apps/$id.png
usr/share/icons/hicolor/256x256/apps/$id.png
usr/share/icons/hicolor/32x32/apps/$id.png
usr/share/icons/hicolor/48x48/apps/$id.png
usr/share/icons/hicolor/64x64/apps/$id.png
usr/share/icons/hicolor/scalable/apps/$id.svg
usr/share/man/man1/handoff.1
usr/share/metainfo/$id.metainfo.xml"
actual=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
report "installed files" 0 "$(diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual"))"

# Each PNG is as large as the folder it stands in says.
out=
for png in "$root"/usr/share/icons/hicolor/*x*/apps/"$id".png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    width=$(od -An -tu1 -j16 -N8 "$png" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }')
    [ "$width" = "$size" ] || out+="$png is $width"$'\n'
done
report "icon sizes" 0 "$out"

out=$(desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1)
report "desktop-file-validate" $? "$out"

# Infos name what only a domain of the project's own would settle; warnings
# and errors fail.
out=$(appstreamcli validate-tree --no-net --pedantic "$root" 2>&1)
status=$?
report "appstreamcli validate-tree" $status "$(printf '%s\n' "$out" | grep -E '^ *[WE]:')"

out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$root/usr/share/man/man1/handoff.1" 2>&1 >/dev/null)
report "man page" $? "$out"

[ "$failures" -eq 0 ]
