#!/usr/bin/env bash
# Builds the Debian package of the build tree given into a temporary folder and checks it: the files it
# holds, the program's path in the unit and the menu entry, the menu entry and AppStream metadata as
# their validators see them, no run path into the build tree, and lintian without errors.
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=("$work"/varnel_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one varnel_*.deb, found: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

dpkg-deb -c "$deb" | awk '{print $1, $6}' >"$work/contents"
while read -r mode path; do
  grep -Eq "^$mode \./$path\$" "$work/contents" || fail "missing $path ($mode) in: $(awk '{print $2}' "$work/contents")"
done <<'LIST'
-rwxr-xr-x usr/bin/varnel
-rw-r--r-- usr/lib/([a-z0-9_-]+/)?varnel/libvarnel_quick\.so
-rw-r--r-- usr/share/varnel/build
-rw-r--r-- usr/share/systemd/user/tolvane\.varnel\.agent\.service
-rw-r--r-- usr/share/applications/tolvane\.varnel\.desktop
-rw-r--r-- usr/share/icons/hicolor/scalable/apps/tolvane\.varnel\.svg
-rw-r--r-- usr/share/metainfo/tolvane\.varnel\.metainfo\.xml
-rw-r--r-- usr/share/man/man1/varnel\.1\.gz
-rw-r--r-- usr/share/doc/varnel/copyright
-rw-r--r-- usr/share/doc/varnel/changelog\.gz
LIST
# Nothing of the build or the tests comes along.
if grep -Ev '^d| \./usr/(bin/varnel|lib/([a-z0-9_-]+/)?varnel/libvarnel_quick\.so|share/(varnel|systemd|applications|icons|metainfo|man|doc)/.*)$' \
     "$work/contents"; then
  fail "unexpected files above"
fi

root=$work/root
dpkg-deb -x "$deb" "$root"
# The unit and the menu entry start the program where the package puts it, whatever prefix the build
# tree was configured with.
grep -qx 'ExecStart="/usr/bin/varnel"' "$root/usr/share/systemd/user/tolvane.varnel.agent.service" ||
  fail "the unit does not start /usr/bin/varnel"
desktop=$root/usr/share/applications/tolvane.varnel.desktop
grep -qx 'Exec=/usr/bin/varnel' "$desktop" || fail "the menu entry does not start /usr/bin/varnel"
grep -qx 'Exec=/usr/bin/varnel --settings' "$desktop" || fail "the menu entry's settings action"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
# The application's id, tolvane.varnel, ends in no known top-level domain, which the validator notes.
appstreamcli validate --no-net --pedantic --override=cid-desktopapp-is-not-rdns=info "$root/usr/share/metainfo/tolvane.varnel.metainfo.xml" ||
  fail "appstreamcli validate"

for elf in "$root/usr/bin/varnel" "$root"/usr/lib/*/libvarnel_quick.so "$root"/usr/lib/*/*/libvarnel_quick.so; do
  [ -e "$elf" ] || continue
  if readelf -d "$elf" | grep -E 'RPATH|RUNPATH'; then fail "$elf has a run path"; fi
done

dpkg-deb -f "$deb" Depends | grep -q 'bluez' || fail "Depends lacks bluez"
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian"
echo "package checked"
