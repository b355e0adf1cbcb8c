#!/usr/bin/env bash
# Our PDF of a label sheet beside a word processor's (LibreOffice's) of the same RTF file, page
# by page, for looking at:
#   tools/pdf_side_by_side.sh RTF OUTDIR [VXTOOL]
# writes OUTDIR/ours.pdf (vxtool pdf; VXTOOL defaults to build/release/src/cli/vxtool),
# OUTDIR/libreoffice.pdf (soffice --convert-to pdf), OUTDIR/page-N.png (ours left, LibreOffice
# right, at 60 dpi) and prints how the labels of each page and column compare
# (tests/scripts/pdf_compare.py). Installs LibreOffice Writer, poppler-utils and ImageMagick
# when they are missing. LibreOffice ignores \chshdng character shading, which Word shows
# (and so do we).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -ge 2 ] || { sed -n '2,9p' "$0"; exit 2; }
rtf="$(realpath "$1")"; out="$2"; vxtool="${3:-$here/build/release/src/cli/vxtool}"
need=()
command -v soffice >/dev/null || need+=(libreoffice-writer-nogui)
command -v pdftoppm >/dev/null || need+=(poppler-utils)
command -v convert >/dev/null || need+=(imagemagick)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get -o DPkg::Lock::Timeout=300 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends "${need[@]}"
fi
mkdir -p "$out"
out="$(realpath "$out")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$vxtool" pdf "$rtf" "$out/ours.pdf" >/dev/null
cp "$rtf" "$work/libreoffice.rtf"
soffice -env:UserInstallation=file://"$work/profile" --headless --convert-to pdf --outdir "$work" \
  "$work/libreoffice.rtf" >/dev/null 2>&1
mv "$work/libreoffice.pdf" "$out/libreoffice.pdf"
pdftoppm -r 60 -png "$out/ours.pdf" "$work/o"
pdftoppm -r 60 -png "$out/libreoffice.pdf" "$work/l"
for o in "$work"/o-*.png; do
  n="${o##*/o-}"; n="${n%.png}"
  l="$work/l-$n.png"
  if [ -f "$l" ]; then
    convert "$o" -bordercolor red -border 0x0 "$l" -gravity north +append "$out/page-$((10#$n)).png"
  else
    cp "$o" "$out/page-$((10#$n)).png"
  fi
done
/usr/bin/python3 "$here/tests/scripts/pdf_compare.py" columns "$out/ours.pdf" "$out/libreoffice.pdf" || true
echo "pages side by side in $out (ours left, LibreOffice right)"
