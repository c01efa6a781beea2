#!/usr/bin/env bash
# The Debian package that cpack made: exactly the installed files under /usr, and dependencies
# on runtime packages only.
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
  timgm6mb-soundfont fonts-wqy-microhei fonts-arphic-uming; do
  grep -qw -- "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
if grep -Eq -- '-dev\b|gtest|benchmark|xvfb|clang' <<<"$depends"; then
  fail "Depends names build or test packages: $depends"
fi
echo "check_package: $(basename "$package") holds the installed files; Depends: $depends"
