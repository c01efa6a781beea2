#!/usr/bin/env bash
# cmake --install into a fresh prefix: exactly the expected files, each of them usable.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
diff -u <(sort "$here/installed-files.txt") <(cd "$prefix" && find . -type f -printf '%P\n' | sort) \
  || fail "the installed files differ from installed-files.txt"

for program in namecard namecard-cli; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done
version=$("$prefix/bin/namecard-cli" --version)
[ "$version" = "namecard-cli ${NAMECARD_VERSION:?}" ] || fail "--version says '$version'"
"$prefix/bin/namecard-cli" render --sample -o "$prefix/card.bmp"
[ "$(stat -c %s "$prefix/card.bmp")" = 126054 ] || fail "the installed namecard-cli made no card"

entry=$prefix/share/applications/namecard.desktop
grep -qx 'Exec=namecard' "$entry" || fail "the menu entry does not start namecard"
grep -qx 'Icon=namecard' "$entry" || fail "the menu entry names another icon"
grep -qx 'Categories=Graphics;' "$entry" || fail "the menu entry is not under Graphics"
grep -q '^Name=.*名片' "$entry" || fail "the menu entry has no Chinese name"
grep -q '^Comment=.*名片' "$entry" || fail "the menu entry has no Chinese comment"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry"
fi

for icon in "$prefix"/share/icons/hicolor/*/apps/namecard.png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  actual=$(identify -format '%wx%h' "$icon")
  [ "$actual" = "$size" ] || fail "$icon is $actual"
done

for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | preconv | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
man -l "$prefix/share/man/man1/namecard-cli.1.gz" 2>/dev/null | grep -q 'namecard-cli batch' \
  || fail "the manual page does not describe batch"
echo "check_install: all installed files are in place"
