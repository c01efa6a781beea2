#!/usr/bin/env bash
# The Debian package that cpack made: exactly the installed files under /usr, dependencies on
# runtime packages only, the three programs hardened as Debian hardens its own, and nothing
# that lintian, appstreamcli or desktop-file-validate objects to (nor a hardening note of
# lintian's).
#   check_package.sh PACKAGE.deb
set -euo pipefail
package=$1
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "check_package: $*" >&2; exit 1; }

diff -u <(sed 's|^|usr/|' "$here/installed-files.txt" | sort) \
  <(dpkg-deb --contents "$package" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort) \
  || fail "the package's files differ from installed-files.txt"

depends=$(dpkg-deb -f "$package" Depends)
for needed in libqt6widgets6 libqt6webenginecore6-bin libfluidsynth3 libjpeg62-turbo \
  timgm6mb-soundfont fonts-wqy-microhei fonts-arphic-uming fonts-noto-core \
  fonts-noto-color-emoji; do
  grep -qw -- "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
if grep -Eq -- '-dev\b|gtest|benchmark|xvfb|clang' <<<"$depends"; then
  fail "Depends names build or test packages: $depends"
fi

# What Debian's own tools say of the package and of the files software centres and menus read:
# errors and warnings fail; lintian's informational notes are printed but pass.
contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$package" "$contents"
desktop-file-validate "$contents/usr/share/applications/namecard.desktop" ||
  fail "desktop-file-validate refuses the menu entry"
for metainfo in "$contents"/usr/share/metainfo/*.metainfo.xml; do
  report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) ||
    fail "appstreamcli refuses $(basename "$metainfo"): $report"
  ! grep -E '^[EW]:' <<<"$report" || fail "appstreamcli warns about $(basename "$metainfo")"
done
[ -n "${metainfo:-}" ] && [ -f "$metainfo" ] || fail "no AppStream metadata in the package"

# Position-independent (the loader places them anywhere), their relocations read-only once
# loaded (a RELRO segment, and BIND_NOW so that the table of library functions' addresses is
# read-only too), and the C library's checked functions (__memcpy_chk and the like, from
# _FORTIFY_SOURCE).
for program in namecard namecard-cli namecard-server; do
  binary=$contents/usr/bin/$program
  [ -f "$binary" ] || fail "no usr/bin/$program in the package"
  header=$(readelf -hW "$binary")
  grep -Eq '^ *Type: +DYN' <<<"$header" || fail "$program is not position-independent (PIE)"
  segments=$(readelf -lW "$binary")
  grep -q GNU_RELRO <<<"$segments" || fail "$program has no RELRO segment"
  dynamic=$(readelf -dW "$binary")
  grep -Eq '\(BIND_NOW\)|\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*[: ]NOW( |$)' <<<"$dynamic" ||
    fail "$program binds its symbols lazily (no BIND_NOW)"
  symbols=$(readelf -sW --dyn-syms "$binary")
  grep -Eq ' __[A-Za-z0-9_]+_chk(@| |$)' <<<"$symbols" ||
    fail "$program calls none of the C library's checked functions (no _FORTIFY_SOURCE)"
done

lintian_report=$(lintian --no-cfg --display-info --fail-on error,warning "$package") || {
  echo "$lintian_report"
  fail "lintian reports errors or warnings"
}
[ -z "$lintian_report" ] || echo "$lintian_report"
! grep -E '[: ]hardening-' <<<"$lintian_report" || fail "lintian has hardening notes"

echo "check_package: $(basename "$package") holds the installed files; Depends: $depends"
