#!/usr/bin/env bash
# Nothing is kept from one run to the next: two runs in a row, each choosing an avatar through
# the file dialog (whose history and last folder Qt would keep in ~/.config/QtProject.conf),
# leave a fresh home folder as empty as they found it. Qt's own command-line options change
# nothing either.
# The browser's own files are kept out of the home folder too: a last run, as an unprivileged
# user, on a stand-in forum whose home page uses the storage a page may use and asks for a
# picture over HTTPS, whose certificate check makes Chromium open its certificate database
# (~/.pki/nssdb of whatever HOME says) (as root only).
source "$(dirname "$0")/forum.sh"
if [ "$(id -u)" -eq 0 ]; then
  enter_forum_namespace "$0" "$@"
fi
# A desktop session has a session bus (see below).
if [ -z "${NAMECARD_IN_SESSION:-}" ]; then
  NAMECARD_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
NAMECARD=$(readlink -f "$1")
CLI=$(readlink -f "$2")

start_x 1024x768
install_recording_opener
export HOME="$WORK/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
# A desktop session has a runtime folder and a session bus. Without them the sound and bus
# client libraries keep their own files in the home folder (~/.config/pulse, ~/.dbus), which
# is theirs, not the program's.
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=xcb HOME="$WORK/cli-home" "$CLI" render --template 3 -o "$WORK/avatar.bmp" ||
  fail "no avatar picture"

# Types the avatar's path into the open dialog and waits until the dialog has gone (Qt writes
# the dialog's settings when it goes).
choose_avatar() {
  local wid=$1 dialog=
  focus "$wid"
  click_at "$wid" 482 222    # 按钮2, "选择个性头像"
  wait_until 20 find_dialog "$wid" || fail "no open dialog"
  focus "$dialog"
  xdotool type --delay 20 "$WORK/avatar.bmp"
  xdotool key Return
  wait_until 20 dialog_gone || fail "the open dialog did not close"
  click_at "$wid" 612 42    # the nickname box, where Esc closes the window
}

find_dialog() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
    [ "$id" != "$1" ] && [ -n "$(xdotool getwindowname "$id")" ] && dialog=$id && return 0
  done
  return 1
}

dialog_gone() {
  ! xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | grep -qx "$dialog"
}

for _ in 1 2; do
  start_app "$NAMECARD"
  wid=$(wait_window "$MAIN_TITLE")
  choose_avatar "$wid"
  close_with_esc "$wid"
done
left=$(cd "$HOME" && find . -mindepth 1 | sort)
[ -z "$left" ] || fail "the runs left in the home folder: ${left//$'\n'/ }"

# Qt's own options are not Qt's to take either: started with -platform offscreen (and
# -reverse, which would mirror it), the window still comes up on this X display.
start_app "$NAMECARD" -platform offscreen -reverse
wid=$(wait_window "$MAIN_TITLE")
close_with_esc "$wid"
echo "PASS: two runs leave the home folder empty; Qt's options change nothing"

[ -n "${NAMECARD_FORUM_NS:-}" ] || exit 0
start_forum
prepare_test_user
home_page <<'HTML'
<!DOCTYPE html><html><head><title>storage</title></head><body><script>
localStorage.setItem('kept', 'no');
sessionStorage.setItem('kept', 'no');
document.cookie = 'kept=no; max-age=86400';
const open = indexedDB.open('forum', 1);
open.onupgradeneeded = () => open.result.createObjectStore('posts');
open.onsuccess = () => {
  const store = open.result.transaction('posts', 'readwrite').objectStore('posts');
  // The cache storage only in a secure context, which this is not; the browser may differ.
  const cache = self.caches ? caches.open('forum') : Promise.resolve();
  store.put('hello', 1).onsuccess = () => cache.finally(() => {
    new Image().src = '/stored.png';
  });
};
</script><img src="https://HOST/secure.png"></body></html>
HTML
sed -i "s/HOST/${FORUM_HOST%%:*}/" "$SITE/index.html"
start_app_as_user "$NAMECARD"
wid=$(wait_window "$MAIN_TITLE")
wait_until 30 served_at_least 'GET /stored.png' 1 || fail "the page did not store its data"
# The stand-in's certificate is its own, so the picture never comes; its check has run once
# the certificate database exists, wherever the browser made it.
certificate_checked() {
  [ -n "$(find "$TEST_HOME" "$TEST_RUNTIME" -name cert9.db 2>/dev/null)" ]
}
wait_until 30 certificate_checked || fail "no certificate check for the HTTPS picture"
click_at "$wid" 612 42
close_with_esc "$wid"
left=$(cd "$TEST_HOME" && find . -mindepth 1 | sort)
[ -z "$left" ] || fail "the browser left in the home folder: ${left//$'\n'/ }"
left=$(cd "$TEST_RUNTIME" && find . -mindepth 1 -maxdepth 1 -name 'namecard-*')
[ -z "$left" ] || fail "the private folder was left behind: $left"
echo "PASS: a page's storage and an HTTPS certificate check leave the home folder empty and the private folder goes"
