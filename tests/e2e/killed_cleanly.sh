#!/usr/bin/env bash
# The program ended by a signal leaves no private folder behind: SIGTERM, SIGINT and SIGHUP
# close it at once as its close box would, without the thank-you box or the home page, and a
# run killed outright (SIGKILL) has its folder removed by the next start. A session that ends
# while the save dialog or the thank-you box is up takes it along, and opens no home page.
source "$(dirname "$0")/lib.sh"
NAMECARD=$(readlink -f "$1")

start_x 1024x768
install_recording_opener
RUNTIME="$WORK/runtime"
mkdir -m 0700 "$RUNTIME"
export XDG_RUNTIME_DIR="$RUNTIME"

private_folders() {
  find "$RUNTIME" -mindepth 1 -maxdepth 1 -name 'namecard-*' | sort
}
has_private_folder() {
  [ -n "$(private_folders)" ]
}
no_private_folder() {
  [ -z "$(private_folders)" ]
}

# Starts the program and waits for its window and its private folder.
start_and_wait() {
  start_app "$NAMECARD"
  wait_window "$MAIN_TITLE" 60 >/dev/null
  wait_until 10 has_private_folder || fail "no private folder in $RUNTIME"
}

for signal in TERM INT HUP; do
  start_and_wait
  kill -s "$signal" "$APP_PID"
  wait_exit 15
  [ "$EXIT_STATUS" -eq 0 ] ||
    { cat "$WORK/app.log" >&2; fail "SIG$signal: exit status $EXIT_STATUS, expected 0"; }
  no_private_folder || fail "SIG$signal left $(private_folders)"
  [ ! -s "$OPENED_LOG" ] || fail "SIG$signal: the home page was opened"
done

# The session ends while the save dialog is up: the dialog goes with the window.
second_window_shown() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null || true); do
    [ "$id" != "$1" ] && [ -n "$(xdotool getwindowname "$id")" ] && return 0
  done
  return 1
}
start_and_wait
main=$(wait_window "$MAIN_TITLE" 10)
click_at "$main" 579 222 # 生成制作名片: the save dialog
wait_until 20 second_window_shown "$main" || fail "no save dialog"
kill -s TERM "$APP_PID"
wait_exit 15
[ "$EXIT_STATUS" -eq 0 ] || fail "SIGTERM during the save dialog: exit status $EXIT_STATUS"
no_private_folder || fail "SIGTERM during the save dialog left $(private_folders)"

# The session ends while the thank-you box is up: the box goes, and the home page stays shut.
start_and_wait
focus "$(wait_window "$MAIN_TITLE" 10)"
xdotool key Escape
wait_window '信息：' 20 >/dev/null
kill -s TERM "$APP_PID"
wait_exit 15
[ "$EXIT_STATUS" -eq 0 ] || fail "SIGTERM during the thank-you box: exit status $EXIT_STATUS"
no_private_folder || fail "SIGTERM during the thank-you box left $(private_folders)"
[ ! -s "$OPENED_LOG" ] || fail "SIGTERM during the thank-you box opened $(cat "$OPENED_LOG")"

start_and_wait
killed=$(private_folders)
kill -s KILL "$APP_PID"
wait_exit 15
[ "$(private_folders)" = "$killed" ] || fail "the killed run's folder is not the one left"

start_and_wait
[ -z "$(comm -12 <(echo "$killed") <(private_folders))" ] ||
  fail "the next start kept the killed run's folder $killed"
[ "$(private_folders | wc -l)" -eq 1 ] || fail "folders after the next start: $(private_folders)"
# The user's home, which the killed run's private home linked to, is whole.
[ -d "$HOME" ] || fail "HOME is gone"
kill -s TERM "$APP_PID"
wait_exit 15
no_private_folder || fail "SIGTERM after the sweep left $(private_folders)"
echo "PASS: SIGTERM, SIGINT, SIGHUP close cleanly; a SIGKILLed run's folder goes at the next start"
