#!/usr/bin/env bash
# Esc with the focus in the browser pane: the page shown there (the pane's own page for a forum
# that cannot be reached, which has no use for Esc) leaves it to the window, which closes with
# the thank-you box and ends the program with status 0.
source "$(dirname "$0")/lib.sh"
NAMECARD=$(readlink -f "$1")
NAMECARD_CLI=$(readlink -f "$2")

start_x 1024x768
install_recording_opener
start_app "$NAMECARD"
wid=$(wait_window "$MAIN_TITLE")
wait_first_card "$wid" "$NAMECARD_CLI"
focus "$wid"
# A click on the page's empty lower part (the pane spans client 8, 192 to 400, 416).
click_at "$wid" 100 400
# The focus is in the page, not in a box: a letter typed now leaves the card as it was. A
# letter typed after it at the end of the nickname comes later: once the card shows that one
# alone, the first has gone where it went.
xdotool type x
type_y_after_nickname "$wid" "$NAMECARD_CLI" \
  "the card is not the one with the nickname's y alone: the letter reached a box, the page has no focus"
click_at "$wid" 100 400
xdotool key Escape
box=$(wait_window '信息：' 20)
focus "$box"
xdotool key Return
wait_exit 30
[ "$EXIT_STATUS" -eq 0 ] || { cat "$WORK/app.log" >&2; fail "exit status $EXIT_STATUS, expected 0"; }
[ "$(cat "$OPENED_LOG")" = "http://$FORUM_HOST" ] ||
  fail "opened '$(cat "$OPENED_LOG")', expected the home page"
echo "PASS: Esc in the browser pane's page closed the window with the thank-you box, status 0"
