# shellcheck shell=bash
# Shared steps of the end-to-end tests: a private X server, the program started as a person
# would, windows found by their titles, keys and clicks sent with xdotool.
set -euo pipefail

# shellcheck disable=SC2034 # read by the scripts that source this
MAIN_TITLE='Tarnwick个性名片制作工具  BY:zelk0731'
# The forum's host the program was built for (CTest passes it on).
# shellcheck disable=SC2034 # read by the scripts that source this
FORUM_HOST=${NAMECARD_FORUM_HOST:-bbs.tarnwick.example}
WORK=$(mktemp -d)
XVFB_PID=
APP_PID=
WM_PID=

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cleanup() {
  if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
    kill "$APP_PID" 2>/dev/null || true
    wait_until 5 process_gone "$APP_PID" || kill -9 "$APP_PID" 2>/dev/null || true
  fi
  if [ -n "$WM_PID" ]; then
    # The whole group: the window manager, its session bus and what that bus started.
    kill -- "-$WM_PID" 2>/dev/null || true
    wait "$WM_PID" 2>/dev/null || true
  fi
  if [ -n "$XVFB_PID" ]; then
    # Waited for, so that its display's sockets are gone before the next test picks a display.
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# Starts Xvfb on a free display of the given size (default 1024x768) and exports DISPLAY.
# Without -noreset the server resets when its last client leaves and drops a client that
# connects in that moment: a program started just as the previous one closed could not open
# the display.
start_x() {
  local size=${1:-1024x768}
  exec 9<> "$WORK/display"
  Xvfb -displayfd 9 -screen 0 "${size}x24" -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  local n=0
  while [ ! -s "$WORK/display" ]; do
    sleep 0.1
    n=$((n + 1))
    [ $n -lt 100 ] || fail "Xvfb did not start"
  done
  DISPLAY=":$(head -n1 "$WORK/display")"
  export DISPLAY
  unset QT_QPA_PLATFORM
}

# Whether the test's X server still runs, with what it printed: for a program that could not
# connect to it.
x_server_state() {
  if kill -0 "$XVFB_PID" 2>/dev/null; then
    echo "Xvfb on $DISPLAY (pid $XVFB_PID) is running"
  else
    echo "Xvfb on $DISPLAY (pid $XVFB_PID) has ended"
  fi
  cat "$WORK/xvfb.log"
}

# Starts a program in the background with its output in $WORK/app.log.
# xdotool types a character missing from the keymap by binding it to a spare key for the
# moment, and a program that reads the changed keymap late takes the key for another character
# or none: some characters are lost. Each keysym given here (U5C0F for 小; a character past
# U+FFFF is the keysym 0x1000000 plus its code point, U1F600 for 😀) gets a key of its own,
# keycodes 240 and up, unused by the server's keymap: call it before the program starts.
map_characters() {
  local symbols='' keycode=240 sym
  for sym in "$@"; do
    symbols+="    key <I$keycode> { [ $sym ] };"$'\n'
    keycode=$((keycode + 1))
  done
  xkbcomp -xkb "$DISPLAY" "$WORK/keymap.xkb" 2>/dev/null || fail "could not read the keymap"
  awk -v add="$symbols" '
    /^xkb_symbols/ {inside = 1}
    inside && /^};/ {printf "%s", add; inside = 0}
    {print}
  ' "$WORK/keymap.xkb" >"$WORK/keymap-mapped.xkb"
  xkbcomp "$WORK/keymap-mapped.xkb" "$DISPLAY" 2>/dev/null || fail "could not load the keymap"
}

start_app() {
  "$@" >"$WORK/app.log" 2>&1 &
  APP_PID=$!
}

# Prints the id of the visible window whose title is exactly $1, waiting up to $2 seconds.
wait_window() {
  local title=$1 seconds=${2:-30} ids
  local tries=$((seconds * 10))
  while [ $tries -gt 0 ]; do
    # shellcheck disable=SC2016 # the $ is the regular expression's, escaped as text
    ids=$(xdotool search --onlyvisible --name "^$(printf '%s' "$title" | sed 's/[][\.*^$()+?{}|]/\\&/g')\$" 2>/dev/null || true)
    if [ -n "$ids" ]; then
      echo "$ids" | head -n1
      return 0
    fi
    kill -0 "$APP_PID" 2>/dev/null || { cat "$WORK/app.log" >&2; x_server_state >&2; fail "program ended while waiting for '$title'"; }
    sleep 0.1
    tries=$((tries - 1))
  done
  cat "$WORK/app.log" >&2
  fail "no window titled '$title'"
}

# Waits for the program to end and sets EXIT_STATUS (a subshell could not wait for it).
wait_exit() {
  local seconds=${1:-30} tries
  tries=$((seconds * 10))
  while kill -0 "$APP_PID" 2>/dev/null; do
    sleep 0.1
    tries=$((tries - 1))
    [ $tries -gt 0 ] || fail "program did not end"
  done
  EXIT_STATUS=0
  wait "$APP_PID" || EXIT_STATUS=$?
  APP_PID=
}

# Without a window manager nothing activates windows: the focus is given directly.
focus() {
  if [ -n "$WM_PID" ]; then
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
  else
    xdotool windowfocus --sync "$1"
  fi
}

# Clicks at client coordinates x, y of window $1.
click_at() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# A recording xdg-open first in PATH: each call appends its arguments, one per line.
install_recording_opener() {
  mkdir -p "$WORK/bin"
  cat >"$WORK/bin/xdg-open" <<'SH'
#!/bin/sh
for a in "$@"; do printf '%s\n' "$a" >> "$OPENED_LOG"; done
SH
  chmod +x "$WORK/bin/xdg-open"
  export OPENED_LOG="$WORK/opened.log"
  : >"$OPENED_LOG"
  export PATH="$WORK/bin:$PATH"
  unset BROWSER
}

# Presses nothing itself: waits for the program's save dialog (its second window), types
# `path` into it and confirms with Return; then waits for `path`.bmp or `path` to appear.
save_through_dialog() {
  local main=$1 path=$2 dialog='' id
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null || true); do
      [ "$id" != "$main" ] && [ -n "$(xdotool getwindowname "$id")" ] && dialog=$id
    done
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || fail "no save dialog"
  focus "$dialog"
  xdotool type --delay 20 "$path"
  xdotool key Return
  for _ in $(seq 100); do
    [ -s "$path.bmp" ] || [ -s "$path" ] && return 0
    sleep 0.1
  done
  fail "nothing saved at $path"
}

# Closes the main window with Esc, dismisses the thank-you box, and checks the exit status 0.
close_with_esc() {
  local main=$1 box
  focus "$main"
  xdotool key Escape
  box=$(wait_window '信息：' 20)
  focus "$box"
  xdotool key Return
  wait_exit 30
  [ "$EXIT_STATUS" -eq 0 ] || { cat "$WORK/app.log" >&2; fail "exit status $EXIT_STATUS, expected 0"; }
}

# Waits up to $1 seconds for the command after it to succeed.
wait_until() {
  local tries=$(($1 * 10))
  shift
  until "$@"; do
    tries=$((tries - 1))
    [ $tries -gt 0 ] || return 1
    sleep 0.1
  done
}

process_gone() {
  ! kill -0 "$1" 2>/dev/null
}

# Whether window $1 shows the card $2 (a BMP or PNG of 300 x 140), pixel for pixel: the card
# stands at client 54, 30, centred inside the canvas's sunken border.
card_shown_is() {
  import -window "$1" -depth 8 -crop 300x140+54+30 +repage "$WORK/shown.png" 2>/dev/null &&
    [ "$(compare -metric AE "$WORK/shown.png" "$2" null: 2>&1)" = 0 ]
}

# Waits until window $1 shows its first card, the one `namecard-cli render --sample` makes
# ($2 is namecard-cli): the program has then started and handles what a person does.
wait_first_card() {
  "$2" render --sample -o "$WORK/first-card.bmp" || fail "namecard-cli render --sample failed"
  wait_until 20 card_shown_is "$1" "$WORK/first-card.bmp" ||
    fail "the window does not show its first card"
}

# Types y at the end of the nickname box of window $1 and waits until the card is the first
# one with that y alone ($2 is namecard-cli): a letter typed before it, which must not have
# reached a box, has then gone where it went. Fails with $3 when the card is another.
type_y_after_nickname() {
  click_at "$1" 612 42 # the nickname box
  xdotool key End
  xdotool type y
  "$2" render --template 1 --nickname zelk0731y --forum Tarnwick --title 普通会员 \
    --qq 416832057 --signature 等待的人，你在哪？ -o "$WORK/y-card.bmp" || fail "namecard-cli render failed"
  wait_until 10 card_shown_is "$1" "$WORK/y-card.bmp" || fail "$3"
}

# Starts a window manager on the display (none, openbox, xfwm4 or metacity) with a home of its
# own, and waits until it manages the screen. xfwm4 and metacity want a session bus: each gets
# a private one. Each runs in a process group of its own, which the cleanup ends as a whole.
start_wm() {
  local wm=$1
  [ "$wm" = none ] && return 0
  mkdir -p "$WORK/wm-home"
  case $wm in
    openbox) HOME="$WORK/wm-home" setsid openbox --sm-disable >"$WORK/wm.log" 2>&1 & ;;
    xfwm4) HOME="$WORK/wm-home" setsid dbus-run-session -- xfwm4 --compositor=off \
             >"$WORK/wm.log" 2>&1 & ;;
    metacity) HOME="$WORK/wm-home" setsid dbus-run-session -- metacity >"$WORK/wm.log" 2>&1 & ;;
    *) fail "unknown window manager $wm" ;;
  esac
  WM_PID=$!
  wait_until 20 wm_running || { cat "$WORK/wm.log" >&2; fail "$wm did not start"; }
}

wm_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Sets CX, CY, CW, CH: the client area's place on the screen and size (xwininfo; xdotool
# misreports the place under a reparenting window manager).
client_geometry() {
  local info
  info=$(xwininfo -id "$1") || return 1
  CX=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
  CY=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
  CW=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  CH=$(awk '/^ *Height:/ {print $2}' <<<"$info")
}

# Sets FL, FR, FT, FB: the frame's left, right, top and bottom as the window manager reports
# them (all 0 without a window manager).
frame_extents() {
  local values
  values=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  if [ -z "$values" ]; then
    FL=0 FR=0 FT=0 FB=0
  else
    IFS=, read -r FL FR FT FB <<<"$values"
  fi
}

# Sets OX, OY, OW, OH: the outer rectangle, frame included.
outer_geometry() {
  client_geometry "$1" || return 1
  frame_extents "$1"
  # shellcheck disable=SC2034 # the caller's results
  OX=$((CX - FL)) OY=$((CY - FT)) OW=$((CW + FL + FR)) OH=$((CH + FT + FB))
}
