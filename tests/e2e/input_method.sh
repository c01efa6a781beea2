#!/usr/bin/env bash
# Chinese typed through a real input method, as on a Chinese desktop: ibus with its pinyin
# engine, or fcitx5 with Rime's pinyin, each reached through its own Qt 6 module. While a word
# is being composed the box shows it but the card stays as it was; each committed word appears
# on the card. The card is read from the screen and compared with namecard-cli's.
# Usage: input_method.sh ibus|fcitx5 NAMECARD NAMECARD-CLI
# Both frameworks want a session bus: the test has a private one that ends with it.
if [ -z "${NAMECARD_IN_SESSION:-}" ]; then
  NAMECARD_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
FRAMEWORK=$1
NAMECARD=$(readlink -f "$2")
CLI=$(readlink -f "$3")
IM_PID=

# Both frameworks end their engines and helpers themselves when told to exit; these write into
# the home folder until they have gone.
end_input_method() {
  [ -n "$IM_PID" ] || return 0
  local helpers
  helpers=$(cat /proc/"$IM_PID"/task/*/children 2>/dev/null || true)
  case $FRAMEWORK in
    ibus) ibus exit >/dev/null 2>&1 ;;
    fcitx5) fcitx5-remote -e >/dev/null 2>&1 ;;
  esac
  # shellcheck disable=SC2086 # one word per helper's pid
  wait_until 10 gone "$IM_PID" $helpers || kill "$IM_PID" $helpers 2>/dev/null || true
  wait "$IM_PID" 2>/dev/null || true
  IM_PID=
}
gone() {
  local pid
  for pid in "$@"; do
    ! kill -0 "$pid" 2>/dev/null || return 1
  done
}
trap 'end_input_method; cleanup' EXIT

# ---- ibus: one engine for every window (its default), chosen by name.
ibus_start() {
  command -v ibus-daemon >/dev/null && [ -x /usr/libexec/ibus-engine-libpinyin ] ||
    fail "no ibus or ibus-libpinyin (scripts/install-deps installs them)"
  # ibus reads its engines' settings through GSettings: kept in memory, at their defaults.
  export GSETTINGS_BACKEND=memory
  ibus-daemon --panel=disable --emoji-extension=disable >"$WORK/im.log" 2>&1 &
  IM_PID=$!
  wait_until 30 ibus_engine_is libpinyin || fail "ibus did not start its pinyin engine"
}
# `ibus engine NAME` reports failure even when it has chosen the engine: ask which it holds.
ibus_engine_is() {
  ibus engine "$1" >/dev/null 2>&1
  [ "$(ibus engine 2>/dev/null)" = "$1" ]
}
# The focused box has reached ibus through the program's module.
ibus_focused() {
  dbus-send --address="$(ibus address)" --print-reply --dest=org.freedesktop.IBus \
    /org/freedesktop/IBus org.freedesktop.IBus.CurrentInputContext 2>/dev/null |
    grep -q 'object path "/org/freedesktop/IBus/InputContext_'
}
# Qt's ibus module makes its input context while the program starts.
ibus_connected() { true; }
ibus_compose() { wait_until 30 ibus_focused; }

# ---- fcitx5: Rime's pinyin beside the plain keyboard.
fcitx5_start() {
  command -v fcitx5 >/dev/null && [ -f /usr/share/rime-data/luna_pinyin.schema.yaml ] ||
    fail "no fcitx5 or Rime's pinyin (scripts/install-deps installs them)"
  mkdir -p "$HOME/.config/fcitx5"
  cat >"$HOME/.config/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=rime

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=rime
Layout=

[GroupOrder]
0=Default
PROFILE
  fcitx5 >"$WORK/im.log" 2>&1 &
  IM_PID=$!
  wait_until 30 fcitx5_running || fail "fcitx5 did not start"
}
# Asked before it owns its bus name, fcitx5-remote would have the bus start a second fcitx5.
fcitx5_running() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q 'boolean true'
}
fcitx5_call() {
  dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 "$@" 2>/dev/null
}
fcitx5_has_context() {
  fcitx5_call /controller org.fcitx.Fcitx.Controller1.DebugInfo |
    grep -q "program:namecard frontend:dbus .*focus:$1"
}
# fcitx5's Qt module makes a window's input context only once the window is shown, and a box
# focused before the context exists can stay unfocused for fcitx5 until the focus moves (a bare
# QLineEdit program does the same): a person's click comes later.
fcitx5_connected() { wait_until 30 fcitx5_has_context '[01]'; }
# Rime builds its dictionaries into a new home folder first; keys typed meanwhile go into the
# box as they are. It names the schema of the focused box once it composes.
rime_ready() {
  fcitx5_call /rime org.fcitx.Fcitx.Rime1.GetCurrentSchema | grep -q '"luna_pinyin"'
}
fcitx5_compose() {
  wait_until 30 fcitx5_has_context 1 && fcitx5-remote -s rime && wait_until 30 rime_ready
}

case $FRAMEWORK in
  ibus) MODULE=ibus ;;
  fcitx5) MODULE=fcitx ;;
  *) fail "unknown input method framework '$FRAMEWORK'" ;;
esac

# The card for a given nickname; the other rows keep the window's initial texts.
reference() {
  QT_QPA_PLATFORM=offscreen "$CLI" render --template 1 --nickname "$1" --forum Tarnwick \
    --title 普通会员 --qq 416832057 --signature 等待的人，你在哪？ -o "$2" ||
    fail "namecard-cli render failed"
}
reference zelk0731 "$WORK/before.bmp"
reference zelk0731你好 "$WORK/first.bmp"
reference zelk0731你好世界 "$WORK/second.bmp"

start_x 1024x768
install_recording_opener
# The frameworks keep their addresses, settings, caches and user dictionaries in the home folder.
export HOME="$WORK/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
"${FRAMEWORK}_start"

QT_IM_MODULE=$MODULE XMODIFIERS=@im=$MODULE GTK_IM_MODULE=$MODULE start_app "$NAMECARD"
wid=$(wait_window "$MAIN_TITLE")
"${FRAMEWORK}_connected" || fail "the program did not reach $FRAMEWORK"
focus "$wid"
click_at "$wid" 612 42    # the nickname box, 编辑框1
xdotool key End
"${FRAMEWORK}_compose" || { cat "$WORK/im.log" >&2; fail "the nickname box cannot compose pinyin"; }

# The card is read from the screen, not saved through the file dialog: keys typed into a window
# that has just appeared (the dialog, then its completer's popup) can be lost (fcitx5) or
# reordered (ibus) on their way through the Qt modules, which filter keys asynchronously.
# The nickname box stands at client 472, 32.
capture() {
  import -window "$wid" -depth 8 -crop "$3x$4+$1+$2" +repage "$5" 2>/dev/null
}
# How many pixels differ between two pictures of the same size.
pixels_apart() { compare -metric AE "$1" "$2" null: 2>&1; }
card_is() { card_shown_is "$wid" "$1"; }
capture_box() { capture 472 32 150 20 "$1"; }
# The box shows the word being composed once it differs from before by more than the blinking
# text cursor could make (14 pixels), and then stops changing but for the cursor.
composing_shown() {
  capture_box "$WORK/box-now.png" || return 1
  local from_before from_last
  from_before=$(pixels_apart "$WORK/box-now.png" "$WORK/box-before.png")
  from_last=$(pixels_apart "$WORK/box-now.png" "$WORK/box-last.png")
  mv "$WORK/box-now.png" "$WORK/box-last.png"
  [ "$from_before" -gt 60 ] && [ "$from_last" -le 30 ]
}

# Composes `keys` and checks that the card has not changed, then commits with `commit` and
# waits for the card with the word on it.
compose_and_commit() {
  local keys=$1 commit=$2 unchanged=$3 committed=$4
  capture_box "$WORK/box-before.png" || fail "no picture of the nickname box"
  cp "$WORK/box-before.png" "$WORK/box-last.png"
  xdotool type --delay 80 "$keys"
  wait_until 20 composing_shown || fail "'$keys' is not shown as being composed"
  card_is "$unchanged" || fail "the card changed while '$keys' was being composed"
  xdotool key "$commit"
  wait_until 20 card_is "$committed" || fail "the card does not show the word committed from '$keys'"
}

wait_until 20 card_is "$WORK/before.bmp" || fail "the first card is not the window's initial card"
compose_and_commit nihao space "$WORK/before.bmp" "$WORK/first.bmp"      # 你好, the first choice
compose_and_commit shijie 1 "$WORK/first.bmp" "$WORK/second.bmp"         # 世界, picked by number

close_with_esc "$wid"
echo "PASS: $FRAMEWORK: composing left the card alone; 你好 and 世界 reached the card when committed"
