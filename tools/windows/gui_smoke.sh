#!/usr/bin/env bash
# vellox.exe under Wine on Xvfb, as a user starts it: the main menu, the main form on the
# sample label file, and one label printed from the Print page ("Print (draft current)"),
# with a screenshot after each step. Runs on a copy of the staged tree.
#   tools/windows/gui_smoke.sh STAGED_TREE SCREENSHOT_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tree="$(realpath "$1")"
shots="$2"
mkdir -p "$shots"
shots="$(realpath "$shots")"
tmp="$(mktemp -d)"
xvfb_pid=""; app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  WINEPREFIX="${VX_WINEPREFIX:-$here/../../build/windows/wine}" wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
cp -r "$tree" "$tmp/vxwin"
rm -f "$tmp/vxwin/.staged-manifest"
mkdir -p "$tmp/vxwin/printrtf"
rtf="$tmp/vxwin/printrtf/RichText_File.rtf"

# A display of our own.
for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
export DISPLAY=":$n"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 2
fail=0
shot() { import -display "$DISPLAY" -window root "$shots/$1.png"; echo "screenshot $shots/$1.png"; }

base="Z:$(echo "$tmp/vxwin/" | tr '/' '\\')"
"$here/wine.sh" "$tmp/vxwin/prg/vellox.exe" "$base" sample >"$tmp/vellox.log" 2>&1 &
app_pid=$!
# The main menu: the program's caption on a window.
for _ in $(seq 1 60); do
  xdotool search --name "VELLOX FOR WINDOWS" >/dev/null 2>&1 && break
  sleep 1
done
sleep 3
shot 1-main-menu
xdotool search --name "VELLOX FOR WINDOWS" >/dev/null 2>&1 ||
  { echo "FAIL the main menu did not come up"; cat "$tmp/vellox.log"; exit 1; }

# "Vellox Data Files (add, edit, print)", the chosen option: the main form on the sample.
xdotool key Return
sleep 10
shot 2-main-form
# The one-line boxes show the record's text: the inside of a box (where the resizer puts it on
# 1280x1024) holds dark pixels. A box whose font Wine lacks is painted empty.
shows_text() {   # NAME X Y: a 240 x 18 area inside the box
  local mean
  mean="$(convert "$shots/2-main-form.png" -crop "240x18+$2+$3" +repage -colorspace gray \
          -threshold 40% -format '%[fx:mean]' info:)"
  if awk -v m="$mean" 'BEGIN { exit !(m < 0.995) }'; then
    echo "ok   the $1 box shows its text"
  else
    echo "FAIL the $1 box is blank"; fail=1
  fi
}
shows_text Genus 36 188
shows_text Country 36 380
# The Print page by its tab, then "Print (draft current)", OK to the count question and to
# the message that says where the labels are (where the resizer puts them on 1280x1024, with
# the Liberation fonts that stand in for Arial and Tahoma: tools/windows/fonts.reg).
xdotool mousemove 774 36 click 1
sleep 4
shot 3-print-page
xdotool mousemove 444 71 click 1
sleep 5
shot 4-count-question
xdotool key Return
sleep 5
shot 5-labels-stored
xdotool key Return
sleep 1
if [ -s "$rtf" ] && grep -q 'rtf' "$rtf"; then
  echo "ok   a label printed: RichText_File.rtf, $(wc -c <"$rtf") bytes"
else
  echo "FAIL no RichText_File.rtf after the print"; fail=1
fi
exit "$fail"
