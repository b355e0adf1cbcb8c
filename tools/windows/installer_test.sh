#!/usr/bin/env bash
# The installer under Wine: a silent install into a folder of its own, a second install over
# a tree the user has worked in, and the uninstall. The programs come and go; the user's label
# file, a table they edited and the notes stay, byte for byte.
#   tools/windows/installer_test.sh SETUP.EXE
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
setup="$(realpath "$1")"
wine="$here/wine.sh"
export WINEPREFIX="${VX_WINEPREFIX:-$here/../../build/windows/wine}"
"$wine" cmd /c exit >/dev/null 2>&1 || true
drive_c="$WINEPREFIX/drive_c"
dir="$drive_c/vxwin-installer-test"
rm -rf "$dir"
fail=0
check() { if ! eval "$2"; then echo "FAIL $1"; fail=1; else echo "ok   $1"; fi; }

"$wine" "$setup" /S '/D=C:\vxwin-installer-test'
wineserver -w 2>/dev/null || true
check "installed: vxtool.exe" '[ -f "$dir/prg/vxtool.exe" ]'
check "installed: the tables" '[ -f "$dir/pdata/vxtaxa.dbf" ] && [ -f "$dir/pdata/VXPrint.mem" ]'
check "installed: the report definition" '[ -f "$dir/print/richtext_file.frx" ]'
check "installed: the sample in data\\" '[ -f "$dir/data/sample.vxw" ]'
check "installed: the uninstaller" '[ -f "$dir/uninstall.exe" ]'
# The installed vxtool finds its tree from where it lies.
base="$("$here/run-exe.sh" 'C:\vxwin-installer-test\prg\vxtool.exe' dirs --json | tr -d '\r' |
        python3 -c 'import json,sys; print(json.load(sys.stdin)["BaseDir"])')"
check "vxtool's BaseDir is the installation (c:\\vxwin-installer-test\\)" '[ "$base" = "c:\\vxwin-installer-test\\" ]'

# The user works: a label file, an edited table, notes.
cp "$dir/data/sample.vxw" "$dir/data/Mine.vxw"
printf 'edited' >>"$dir/pdata/vxtaxa.dbf"
printf 'my notes\r\n' >"$dir/data/VXWinNotes.TXT"
edited="$(sha256sum <"$dir/pdata/vxtaxa.dbf")"

"$wine" "$setup" /S '/D=C:\vxwin-installer-test'
wineserver -w 2>/dev/null || true
check "installed again: the edited table kept" '[ "$(sha256sum <"$dir/pdata/vxtaxa.dbf")" = "$edited" ]'

# Run as a user does: the uninstaller copies itself aside, so that it can remove itself too.
"$wine" 'C:\vxwin-installer-test\uninstall.exe' /S
wineserver -w 2>/dev/null || true
check "uninstalled: the programs gone" '[ ! -e "$dir/prg" ] && [ ! -e "$dir/uninstall.exe" ]'
check "uninstalled: the user's label file kept" '[ -f "$dir/data/Mine.vxw" ] && cmp -s "$dir/data/Mine.vxw" "$dir/data/sample.vxw"'
check "uninstalled: the edited table kept" '[ "$(sha256sum <"$dir/pdata/vxtaxa.dbf")" = "$edited" ]'
check "uninstalled: the notes kept" '[ "$(cat "$dir/data/VXWinNotes.TXT")" = "$(printf "my notes\r\n")" ]'
check "uninstalled: the other tables and report definitions kept" '[ -f "$dir/pdata/vxgenera.dbf" ] && [ -f "$dir/print/richtext_file.frx" ]'
rm -rf "$dir"
exit "$fail"
