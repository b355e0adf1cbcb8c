# Sourced by the script tests that print from a copy of the staged installation and read the
# PDF back. Before sourcing: `tools`, the programs the test needs, and `hint`, the packages ./vx
# installs them with. Sets py, fail=0, tmp (removed on exit) and inst, the copy of the staged
# tree with its printrtf/ folder, and HOME inside tmp; says SKIP and ends the test when this
# vxtool was built without PDF output.
[ -x "$VX_STAGE_DIR/prg/vxtool" ] || { echo "no staged vxtool in $VX_STAGE_DIR"; exit 1; }
for t in $tools; do
  command -v "$t" >/dev/null || { echo "$t missing: ./vx installs $hint"; exit 1; }
done
py=/usr/bin/python3
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
tmp="$(cd "$tmp" && pwd -P)"
fail=0
if "$VX_STAGE_DIR/prg/vxtool" pdf "$tmp/none.rtf" "$tmp/none.pdf" 2>&1 | grep -q "built without PDF output"; then
  echo "SKIP: this vxtool was built without the Qt parts, so without PDF output"
  exit 0
fi

inst="$tmp/vxwin"
cp -r "$VX_STAGE_DIR" "$inst"
mkdir -p "$inst/printrtf" "$tmp/home"
export HOME="$tmp/home"
unset HOMEPATH || true
