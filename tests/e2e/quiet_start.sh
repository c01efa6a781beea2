#!/usr/bin/env bash
# Started from a terminal, the program prints nothing through its start, the attempt at the
# forum's home page and its close; and a user without a session bus finds no D-Bus daemon left
# behind by it afterwards.
source "$(dirname "$0")/lib.sh"
NAMECARD=$(readlink -f "$1")

# The D-Bus daemons of this display that were not there at the start.
new_bus_daemons() {
  local p
  for p in $(pgrep -f 'dbus-(daemon|launch)' || true); do
    case " $BUSES_BEFORE " in *" $p "*) continue ;; esac
    if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY"; then
      echo "$p $(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null)"
    fi
  done
}

# The colour of one pixel of a window, as rrggbb.
pixel() {
  import -window "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null |
    sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | tr 'A-F' 'a-f'
}

start_x 1024x768
install_recording_opener
unset DBUS_SESSION_BUS_ADDRESS
BUSES_BEFORE=$(pgrep -d ' ' -f 'dbus-(daemon|launch)' || true)

"$NAMECARD" >"$WORK/out.log" 2>"$WORK/err.log" &
APP_PID=$!
: >"$WORK/app.log"
wid=$(wait_window "$MAIN_TITLE")

# There is no network here: the pane's home page fails and the program's own page for a forum
# out of reach takes its place (its background, #f5f7fa, inside the pane at 8,192 392x224).
for _ in $(seq 200); do
  [ "$(pixel "$wid" 30 400)" = f5f7fa ] && break
  sleep 0.1
done
[ "$(pixel "$wid" 30 400)" = f5f7fa ] || fail "the pane never showed the forum-out-of-reach page"

close_with_esc "$wid"

if [ -s "$WORK/err.log" ] || [ -s "$WORK/out.log" ]; then
  echo "--- stdout" >&2
  cat "$WORK/out.log" >&2
  echo "--- stderr" >&2
  cat "$WORK/err.log" >&2
  fail "the program printed $(cat "$WORK/out.log" "$WORK/err.log" | wc -l) lines"
fi
left=$(new_bus_daemons)
[ -z "$left" ] || fail "D-Bus daemons left running: $left"
echo "PASS: a silent start and close, no session bus left behind"
