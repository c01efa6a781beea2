#!/usr/bin/env bash
# The real program in a Wayland session under Weston, which it runs through XWayland: Weston's
# X11 backend draws the session in a window of a private Xvfb, and Weston starts XWayland for
# the program. Weston publishes no frame extents for X11 windows, and the window it frames them
# in also holds its shadows: the program must count no frame there and keep its designed client
# area (635 x 451, as with no window manager), with every control where the layout rule puts it.
# Esc then ends the program with status 0 after the thank-you box.
source "$(dirname "$0")/lib.sh"
NAMECARD=$(readlink -f "$1")
NAMECARD_CLI=$(readlink -f "$2")

start_x 1280x1024
install_recording_opener

# A session of its own: Weston wants a private runtime folder, and names its XWayland display in
# its log. Weston in a process group of its own, which the cleanup ends as a whole.
export XDG_RUNTIME_DIR="$WORK/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
setsid weston --backend=x11-backend.so --use-pixman --xwayland --width=1024 --height=768 \
  --socket=wayland-e2e --idle-time=0 --log="$WORK/weston.log" >"$WORK/weston.out" 2>&1 &
WM_PID=$!
xwayland_display() {
  sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$WORK/weston.log" 2>/dev/null |
    head -n1 | grep .
}
wait_until 20 xwayland_display >/dev/null || { cat "$WORK/weston.out" "$WORK/weston.log" >&2; fail "Weston did not start XWayland"; }
DISPLAY=$(xwayland_display)
export DISPLAY
export WAYLAND_DISPLAY=wayland-e2e XDG_SESSION_TYPE=wayland

start_app "$NAMECARD"
wid=$(wait_window "$MAIN_TITLE" 60)
wait_first_card "$wid" "$NAMECARD_CLI"

if xprop -id "$wid" _NET_FRAME_EXTENTS | grep -q '='; then
  echo "note: this Weston publishes frame extents: $(xprop -id "$wid" _NET_FRAME_EXTENTS)"
fi
client_size_is_designed() {
  client_geometry "$1" && [ "$CW" -eq 635 ] && [ "$CH" -eq 451 ]
}
wait_until 10 client_size_is_designed "$wid" || fail "client ${CW}x$CH, expected 635x451"

# The outlines of the two groups, light grey, where the layout rule puts them for a client
# area 451 high: the about group's top at 451 - 98 - 8 = 345, the settings group's bottom row
# 8 above it (its height 345 - 16 = 329 from top 8, so row 336); below the lowest links
# (273 + 23 = 296), which the about group covered when a frame was counted here.
grey_at() {
  [ "$(convert "$WORK/window.png" -crop "1x1+$1+$2" -depth 8 txt:- | tail -n1 |
    grep -o '#[0-9A-F]\{6\}')" = '#C0C0C0' ]
}
import -window "$wid" -depth 8 "$WORK/window.png" || fail "could not read the window's pixels"
for place in "500 345" "500 336" "408 400" "627 400" "407 100" "626 100"; do
  # shellcheck disable=SC2086
  grey_at $place || fail "no group outline at $place"
done
for place in "500 344" "500 337"; do
  # shellcheck disable=SC2086
  grey_at $place && fail "a group outline at $place, one row off"
done

close_with_esc "$wid"
[ "$(cat "$OPENED_LOG")" = "http://$FORUM_HOST" ] ||
  fail "opened '$(cat "$OPENED_LOG")', expected the home page"
echo "PASS: Weston's XWayland: client 635 x 451 with the groups in place, Esc closed with status 0"
