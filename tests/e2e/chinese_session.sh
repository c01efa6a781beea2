#!/usr/bin/env bash
# A person on a Chinese desktop (LANG=zh_CN.UTF-8) makes a card: types a Chinese nickname,
# chooses the second template with the keyboard, saves through the real dialog under a Chinese
# file name, and closes with Esc. Qt's own dialogs speak Chinese (the save dialog's title,
# buttons and captions, the thank-you box's button, as a screen reader reads them through
# AT-SPI), and the saved file, under its Chinese name, holds the same bytes as the card
# namecard-cli makes in the C locale.
if [ -z "${NAMECARD_A11Y_SESSION:-}" ]; then
  # A session bus of its own, with the accessibility bus started on it.
  exec dbus-run-session -- env NAMECARD_A11Y_SESSION=1 bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
NAMECARD=$(readlink -f "$1")
CLI=$(readlink -f "$2")

locale -a | grep -qix 'zh_CN.utf8' || fail "no zh_CN.UTF-8 locale (scripts/install-deps makes it)"

# Prints "role<TAB>name" for every node of the program's accessibility tree, and of the
# windows it has open (the dialogs are top-level windows of the same program).
accessible_names() {
  /usr/bin/python3 - <<'PY'
import pyatspi

def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)

desktop = pyatspi.Registry.getDesktop(0)
for i in range(desktop.childCount):
    app = desktop.getChildAtIndex(i)
    if app is not None and app.name == "namecard":
        for node in walk(app):
            print(f"{node.getRoleName()}\t{node.name}")
PY
}

# Whether the tree holds each "role<TAB>name" given.
tree_has() {
  local names want
  names=$(accessible_names 2>/dev/null) || return 1
  for want in "$@"; do
    grep -qxF "$want" <<<"$names" || return 1
  done
}

start_x 1024x768
# 小 明 我 的 名 片
map_characters U5C0F U660E U6211 U7684 U540D U7247
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/atspi.log" 2>&1 &
ATSPI_PID=$!
trap 'kill $ATSPI_PID 2>/dev/null || true; cleanup' EXIT
install_recording_opener
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# The session's language as a Chinese desktop sets it, nothing that would override it.
unset LC_ALL LC_MESSAGES LANGUAGE
LANG=zh_CN.UTF-8 start_app "$NAMECARD"
wid=$(wait_window "$MAIN_TITLE" 60)
wait_first_card "$wid" "$CLI"
focus "$wid"

# Client coordinates as in make_card.sh: the nickname box, then the QQ box, Tab to the
# template chooser, Down to the second template, then 生成制作名片.
click_at "$wid" 612 42
xdotool key End
xdotool type --delay 50 '小明'
click_at "$wid" 540 114
xdotool key Tab
xdotool key Down
click_at "$wid" 579 222

dialog=$(wait_window '另存为' 20)
# Qt's own file dialog, in Chinese: its buttons and its captions.
wait_until 20 tree_has $'push button\t保存(S)' $'push button\t取消' ||
  { accessible_names >&2 || true; fail "the save dialog's buttons are not in Chinese"; }
if accessible_names | grep -qxE $'push button\t(&?Save|Cancel)'; then
  fail "the save dialog still shows English buttons"
fi
wait_until 5 tree_has $'label\t查找范围：' $'label\t文件名称(N)：' $'label\t文件类型：' ||
  { accessible_names >&2 || true; fail "the save dialog's captions are not in Chinese"; }

target="$WORK/我的名片"
focus "$dialog"
xdotool type --delay 20 "$target"
xdotool key Return
wait_until 10 test -s "$target.bmp" || { ls "$WORK" >&2; fail "nothing saved at $target.bmp"; }

# Esc closes the window; the thank-you box's button is Qt's, in Chinese.
focus "$wid"
xdotool key Escape
box=$(wait_window '信息：' 20)
wait_until 20 tree_has $'push button\t确定' ||
  { accessible_names >&2 || true; fail "the thank-you box's button is not 确定"; }
focus "$box"
xdotool key Return
wait_exit 30
[ "$EXIT_STATUS" -eq 0 ] || { cat "$WORK/app.log" >&2; fail "exit status $EXIT_STATUS, expected 0"; }

LANG=C.UTF-8 "$CLI" render --sample --template 2 --nickname 'zelk0731小明' \
  -o "$WORK/reference.bmp" || fail "namecard-cli render failed"
cmp -s "$target.bmp" "$WORK/reference.bmp" ||
  fail "the card saved under zh_CN.UTF-8 differs from namecard-cli's in the C locale"
echo "PASS: under zh_CN.UTF-8 Qt's dialogs speak Chinese, and 我的名片.bmp is namecard-cli's card"
