#!/usr/bin/env bash
# own_display.sh COMMAND [ARGUMENTS...]: runs COMMAND on an X server of its own (Xvfb at
# 1280x1024, 24 bits), so that test programs that show windows and move the focus can run side
# by side without taking it from each other. The server picks a free display itself
# (-displayfd) and ends with the command, whose exit status this returns.
set -euo pipefail

folder=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$folder"
}
trap cleanup EXIT

mkfifo "$folder/display"
# -noreset: a client that connects just as another leaves is not dropped by a reset.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$folder/display" \
  >"$folder/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! read -r -t 30 display <"$folder/display"; then
  echo "own_display.sh: Xvfb did not start:" >&2
  cat "$folder/xvfb.log" >&2
  exit 1
fi

status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
