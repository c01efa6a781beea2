#!/usr/bin/env bash
# The same card on every desktop: the window's saved card and namecard-cli's card are the same
# bytes whatever the user's language (fontconfig picks other Latin faces per language) and
# whatever the screen's scale (Qt changes font hinting on scaled screens).
source "$(dirname "$0")/lib.sh"
NAMECARD=$(readlink -f "$1")
CLI=$(readlink -f "$2")

# The window's initial texts, spelt out so that the reference does not depend on the command
# line's defaults.
LANG=C.UTF-8 QT_SCALE_FACTOR=1 "$CLI" render --template 1 --nickname zelk0731 \
  --forum Tarnwick --title 普通会员 --qq 416832057 --signature 等待的人，你在哪？ \
  -o "$WORK/reference.bmp" || fail "namecard-cli render failed"

locale -a | grep -qix 'zh_CN.utf8' || fail "no zh_CN.UTF-8 locale (scripts/install-deps makes it)"
start_x 2600x1800
install_recording_opener
for lang in C.UTF-8 zh_CN.UTF-8; do
  for scale in 1 2; do
    case_name="LANG=$lang QT_SCALE_FACTOR=$scale"
    LANG=$lang QT_SCALE_FACTOR=$scale start_app "$NAMECARD"
    wid=$(wait_window "$MAIN_TITLE")
    focus "$wid"
    # 按钮1, "生成制作名片", at client 579, 222 in the window's own units.
    click_at "$wid" $((579 * scale)) $((222 * scale))
    target="$WORK/card-$lang-$scale.bmp"
    save_through_dialog "$wid" "$target"
    close_with_esc "$wid"
    cmp -s "$target" "$WORK/reference.bmp" || fail "$case_name: the window's card differs"

    LANG=$lang QT_SCALE_FACTOR=$scale "$CLI" render --template 1 --nickname zelk0731 \
      --forum Tarnwick --title 普通会员 --qq 416832057 --signature 等待的人，你在哪？ \
      -o "$WORK/cli-$lang-$scale.bmp" || fail "$case_name: namecard-cli render failed"
    cmp -s "$WORK/cli-$lang-$scale.bmp" "$WORK/reference.bmp" ||
      fail "$case_name: namecard-cli's card differs"
    echo "same card under $case_name"
  done
done
echo "PASS: the window and namecard-cli make the same card under both languages and both scales"
