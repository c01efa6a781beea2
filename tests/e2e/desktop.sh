#!/usr/bin/env bash
# The real program on a desktop: on a screen of its own under no window manager, openbox,
# xfwm4 or metacity (the first argument). Launched ten times in a row, the window comes up each
# time with its outer rectangle, frame included, centred as designed for 640 x 451, 451 high,
# with the client area 635 wide (the layout rule's width); Esc or the close box end the program
# with status 0 after the thank-you box. Under openbox and xfwm4, a mouse drag of the frame's
# corner changes the height alone, and a window manager's maximise is given up at once, the
# window back where and as it was.
source "$(dirname "$0")/lib.sh"
WM=$1
NAMECARD=$(readlink -f "$2")
LAUNCHES=${NAMECARD_E2E_LAUNCHES:-10}

start_x 1024x768
start_wm "$WM"
install_recording_opener
# The frame's corner at ((1024 - 640) / 2, (768 - 451) / 2).
WANT_X=192
WANT_Y=158

framed() {
  [ "$WM" = none ] || xprop -id "$1" _NET_FRAME_EXTENTS | grep -q '='
}

# Outer rectangle at the designed place and height, client width 635, outer height $2.
at_designed_place() {
  framed "$1" && outer_geometry "$1" &&
    [ "$OX" -eq $WANT_X ] && [ "$OY" -eq $WANT_Y ] && [ "$CW" -eq 635 ] && [ "$OH" -eq "${2:-451}" ]
}

describe() {
  outer_geometry "$1"
  echo "frame at $OX,$OY, outer ${OW}x$OH, client ${CW}x$CH at $CX,$CY, frame $FL,$FR,$FT,$FB"
}

# The place must be reached and then kept while the program settles.
expect_designed_place() {
  local wid=$1 height=${2:-451} launch=$3
  wait_until 15 at_designed_place "$wid" "$height" ||
    fail "launch $launch: $(describe "$wid"), expected the frame at $WANT_X,$WANT_Y, outer height $height, client width 635"
  for _ in 1 2 3 4 5; do
    sleep 0.1
    at_designed_place "$wid" "$height" || fail "launch $launch: moved on to $(describe "$wid")"
  done
}

# The close box sits at the right end of the title bar under these three window managers.
close_with_close_box() {
  local wid=$1 box
  outer_geometry "$wid"
  xdotool mousemove $((OX + OW - FT / 2 - 1)) $((OY + FT / 2)) click 1
  box=$(wait_window '信息：' 20)
  focus "$box"
  xdotool key Return
  wait_exit 30
  [ "$EXIT_STATUS" -eq 0 ] || { cat "$WORK/app.log" >&2; fail "exit status $EXIT_STATUS, expected 0"; }
}

# A person drags the frame's bottom right corner 100 pixels right and 50 down.
drag_corner() {
  local wid=$1
  outer_geometry "$wid"
  xdotool mousemove $((OX + OW - 2)) $((OY + OH - 2)) mousedown 1
  for _ in $(seq 10); do
    sleep 0.05
    xdotool mousemove_relative -- 10 5
  done
  sleep 0.05
  xdotool mouseup 1
}

maximised() {
  xprop -id "$1" _NET_WM_STATE | grep -q MAXIMIZED
}

offers_maximise() {
  xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE
}

for launch in $(seq "$LAUNCHES"); do
  start_app "$NAMECARD"
  wid=$(wait_window "$MAIN_TITLE")
  expect_designed_place "$wid" 451 "$launch"
  count=$(xdotool search --onlyvisible --name "^Tarnwick" | wc -l)
  [ "$count" -eq 1 ] || fail "launch $launch: expected one window, found $count"

  # metacity's frame has no border to grab on this display (extents 0, 0, 37, 0).
  if [ "$launch" -eq "$LAUNCHES" ] && { [ "$WM" = openbox ] || [ "$WM" = xfwm4 ]; }; then
    drag_corner "$wid"
    expect_designed_place "$wid" 501 "$launch (after the drag)"

    # Asked from outside, as from a window manager's menu or a double click on the title bar.
    had_maximise=$(offers_maximise "$wid" && echo yes || echo no)
    wmctrl -i -r "$wid" -b add,maximized_vert,maximized_horz
    # Given up at once, or refused by the window manager: either way the window stands where
    # and as it stood, whether or not it was maximised for a moment.
    expect_designed_place "$wid" 501 "$launch (after a maximise)"
    maximised "$wid" && fail "the window stayed maximised"
    echo "maximise offered by $WM: $had_maximise"
  fi

  if [ "$WM" != none ] && [ $((launch % 2)) -eq 0 ]; then
    close_with_close_box "$wid"
  else
    close_with_esc "$wid"
  fi
done
[ "$(sort -u "$OPENED_LOG")" = "http://$FORUM_HOST" ] ||
  fail "opened '$(cat "$OPENED_LOG")', expected only the home page"
[ "$(wc -l <"$OPENED_LOG")" -eq "$LAUNCHES" ] || fail "the home page was not opened once per run"
echo "PASS: $WM: $LAUNCHES launches centred by the frame at 640 x 451, closed with status 0"
