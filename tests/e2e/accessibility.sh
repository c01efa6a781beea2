#!/usr/bin/env bash
# The window as a screen reader reads it, through the AT-SPI accessibility bus: every box named
# by its caption, the chooser, the links, the headers and the note, the card preview as a
# picture whose description follows what is typed, the window a frame named by its title, and
# the page in the browser pane (the note that the forum cannot be reached) with its heading and
# its link.
if [ -z "${NAMECARD_A11Y_SESSION:-}" ]; then
  # A session bus of its own, with the accessibility bus started on it.
  exec dbus-run-session -- env NAMECARD_A11Y_SESSION=1 bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
NAMECARD=$(readlink -f "$1")
NAMECARD_CLI=$(readlink -f "$2")

start_x 1024x768
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/atspi.log" 2>&1 &
ATSPI_PID=$!
trap 'kill $ATSPI_PID 2>/dev/null || true; cleanup' EXIT
install_recording_opener
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_app "$NAMECARD"
main=$(wait_window "$MAIN_TITLE" 60)
wait_first_card "$main" "$NAMECARD_CLI"

/usr/bin/python3 "$(dirname "$0")/accessible_tree.py" ||
  fail "the accessibility tree lacks roles or names"

# The nickname box has the focus at start: what is typed reaches the preview's description.
focus "$main"
xdotool key ctrl+a
xdotool type --delay 50 'abc'
/usr/bin/python3 "$(dirname "$0")/accessible_tree.py" --typed abc ||
  fail "the card preview's description does not follow the nickname"

close_with_esc "$main"
echo "PASS"
