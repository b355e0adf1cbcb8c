#!/usr/bin/env bash
# Screenshots of the main menu, the entry page with the family and taxon pick lists, the browse page, the Print page, the export and import screens, the Add Label page, the Taxa, Genera, Families and Countries pages and the regions window at 1280x1024 and 1024x768, under Xvfb.
#   tests/gui/screenshots.sh <build dir> <output dir>
set -euo pipefail
bin="${1:-build/release}/tests/gui/vx_gui_screenshots"
out="${2:-build/screenshots}"
mkdir -p "$out"
for size in 1280x1024 1024x768; do
  xvfb-run -a -s "-screen 0 ${size}x24" env QT_QPA_PLATFORM=xcb "$bin" "$out" "-$size"
done
ls -l "$out"
