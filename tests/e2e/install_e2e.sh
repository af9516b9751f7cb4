#!/usr/bin/env bash
# `cmake --install` into a staging folder (DESTDIR) with the prefix given at install time: the
# program, a desktop entry that desktop-file-validate accepts and whose Exec names that prefix,
# and the icons in the hicolor theme. Nothing lands in /etc/xdg/autostart.
# Usage: install_e2e.sh <build folder>
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check_prefix() {
  local prefix=$1 root="$stage/$2"
  DESTDIR="$root" cmake --install "$build" --prefix "$prefix" >"$stage/install.log" 2>&1 \
    || { cat "$stage/install.log" >&2; fail "cmake --install --prefix $prefix"; }
  [ -x "$root$prefix/bin/kestrine" ] || fail "no $prefix/bin/kestrine"
  local entry="$root$prefix/share/applications/kestrine.desktop"
  [ -f "$entry" ] || fail "no desktop entry"
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
  grep -qx "Exec=\"$prefix/bin/kestrine\"" "$entry" || fail "Exec does not name $prefix/bin/kestrine: $(grep ^Exec= "$entry")"
  grep -qx 'StartupWMClass=kestrine' "$entry" || fail "StartupWMClass"
  grep -qx 'Icon=kestrine' "$entry" || fail "Icon"
  for size in 16 24 32 48 64 128 256 512; do
    local png="$root$prefix/share/icons/hicolor/${size}x${size}/apps/kestrine.png"
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    # The PNG header holds width and height as big-endian words at bytes 16 and 20.
    [ "$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')" = "0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))" ] \
      || fail "the ${size}x${size} icon has another size"
  done
  [ -f "$root$prefix/share/icons/hicolor/scalable/apps/kestrine.svg" ] || fail "no scalable icon"
  if find "$root" -path '*autostart*' | grep -q .; then fail "something was installed for autostart"; fi
}

check_prefix /usr usr-root
# A prefix with a blank: the entry still names the program as one argument.
check_prefix "/opt/my apps" opt-root
echo "install e2e: 1 passed, 0 failed"
