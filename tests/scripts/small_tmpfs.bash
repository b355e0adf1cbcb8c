# Sourced by the script tests that fill a disk: mounts a 64 MB tmpfs at $small inside tmp (both
# removed on exit) and makes inst, a copy of the staged installation's pdata/ and print/ on the
# ordinary disk, with HOME inside tmp. Without root, or where no tmpfs can be mounted, says why
# and ends the test as passed. Before sourcing: stage, the build's stage directory.
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: mounting a small tmpfs needs root"
  exit 0
fi
tmp="$(mktemp -d)"
small="$tmp/small"
mkdir -p "$small"
trap 'umount "$small" 2>/dev/null || true; rm -rf "$tmp"' EXIT
if ! mount -t tmpfs -o size=65536k tmpfs "$small" 2>"$tmp/mount.err"; then
  echo "skipped: cannot mount a tmpfs here ($(tr '\n' ' ' <"$tmp/mount.err"))"
  exit 0
fi

inst="$tmp/vxwin"
mkdir -p "$inst/prg" "$tmp/home"
cp -r "$stage/pdata" "$stage/print" "$inst/"
chmod -R u+w "$inst"
export HOME="$tmp/home"
