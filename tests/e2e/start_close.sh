#!/usr/bin/env bash
# The real program under X: one window with its title, centred, 451 high; Esc closes it
# through the thank-you box, which hands the home page to the desktop only once dismissed;
# the exit status is 0.
source "$(dirname "$0")/lib.sh"
NAMECARD=$(readlink -f "$1")
NAMECARD_CLI=$(readlink -f "$2")

start_x 1024x768
install_recording_opener
# The stand-in opener also notes each address that comes before the test has dismissed the
# thank-you box (before it pressed the key), however late the program's start made it.
cat >"$WORK/bin/xdg-open" <<'SH'
#!/bin/sh
[ -e "$DISMISSED" ] || printf '%s\n' "$@" >>"$OPENED_LOG.early"
for a in "$@"; do printf '%s\n' "$a" >> "$OPENED_LOG"; done
SH
export DISMISSED="$WORK/dismissed"
start_app "$NAMECARD"
wid=$(wait_window "$MAIN_TITLE")

# Centred as created at 640 x 451: (1024 - 640) / 2 and (768 - 451) / 2. With no window
# manager there is no frame, so the layout rule's client width of 635 is the outer width, once
# the program has applied it to the window it showed.
placed() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$X" -eq 192 ] && [ "$Y" -eq 158 ] && [ "$WIDTH" -eq 635 ] && [ "$HEIGHT" -eq 451 ]
}
wait_until 5 placed || fail "window at $X,$Y, ${WIDTH}x$HEIGHT, expected 192,158, 635x451"
# Once the window shows its first card the start is over: a second window would show by now.
wait_first_card "$wid" "$NAMECARD_CLI"
count=$(xdotool search --onlyvisible --name "^Tarnwick" | wc -l)
[ "$count" -eq 1 ] || fail "expected one window, found $count"

focus "$wid"
xdotool key Escape
box=$(wait_window '信息：' 20)
[ ! -s "$OPENED_LOG" ] || fail "the home page was opened before the box was dismissed"
focus "$box"
: >"$DISMISSED"
xdotool key Return

wait_exit 30
status=$EXIT_STATUS
[ "$status" -eq 0 ] || { cat "$WORK/app.log" >&2; fail "exit status $status, expected 0"; }
[ "$(cat "$OPENED_LOG")" = "http://$FORUM_HOST" ] ||
  fail "opened '$(cat "$OPENED_LOG")', expected exactly the home page"
[ ! -s "$OPENED_LOG.early" ] ||
  fail "opened '$(cat "$OPENED_LOG.early")' before the thank-you box was dismissed"
echo "PASS: start, centred window, Esc, thank-you box, home page, exit 0"
