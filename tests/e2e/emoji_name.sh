#!/usr/bin/env bash
# A person types a nickname with emoji (a face, a thumb with a skin tone, a flag) into
# 论坛昵称: the box shows them in colour, the card follows, and the card saved through the real
# dialog holds the same bytes as namecard-cli's card of the same texts.
source "$(dirname "$0")/lib.sh"
NAMECARD=$(readlink -f "$1")
CLI=$(readlink -f "$2")

NICKNAME='小明😀👍🏽🇨🇳'

# The nickname box's inside, in client coordinates: the box (编辑框1) stands at 472, 32 and is
# 150 x 20; its frame, blue while it has the focus, is left out.
BOX_INSIDE=144x14+475+35

# How many pixels inside the nickname box of window $1 have a colour far from any grey (chroma
# at least 80 of 255).
box_colour_pixels() {
  import -window "$1" -depth 8 -crop "$BOX_INSIDE" +repage "$WORK/box.png" 2>/dev/null ||
    return 1
  convert "$WORK/box.png" -colorspace HCL -channel G -separate +channel -threshold 31% \
    -format '%[fx:round(mean*w*h)]' info:
}

box_shows_colour() {
  local count
  count=$(box_colour_pixels "$1") || return 1
  [ "$count" -ge 40 ]
}

# The other rows as the window starts with them (same_card.sh spells out why).
render_reference() {
  LANG=C.UTF-8 "$CLI" render --template 1 --nickname "$1" --forum Tarnwick --title 普通会员 \
    --qq 416832057 --signature 等待的人，你在哪？ -o "$2" || fail "namecard-cli render failed"
}

start_x 1024x768
# 小 明 😀 👍 🏽 🇨 🇳
map_characters U5C0F U660E U1F600 U1F44D U1F3FD U1F1E8 U1F1F3
install_recording_opener
LANG=C.UTF-8 start_app "$NAMECARD"
wid=$(wait_window "$MAIN_TITLE" 60)
wait_first_card "$wid" "$CLI"
focus "$wid"

click_at "$wid" 612 42 # the nickname box
before=$(box_colour_pixels "$wid") || fail "could not read the window"
[ "$before" -eq 0 ] || fail "the nickname box shows $before colour pixels before any emoji"
xdotool key ctrl+a BackSpace
xdotool type --delay 50 "$NICKNAME"

render_reference "$NICKNAME" "$WORK/reference.bmp"
wait_until 10 card_shown_is "$wid" "$WORK/reference.bmp" ||
  fail "the window's card is not namecard-cli's card of nickname $NICKNAME"
wait_until 10 box_shows_colour "$wid" ||
  fail "the nickname box shows $(box_colour_pixels "$wid") colour pixels, no colour emoji"

click_at "$wid" 579 222 # 生成制作名片
target="$WORK/emoji-card.bmp"
save_through_dialog "$wid" "$target"
close_with_esc "$wid"
cmp -s "$target" "$WORK/reference.bmp" ||
  fail "the saved card differs from namecard-cli's card of the same texts"
echo "PASS: the nickname box shows $NICKNAME in colour, and the saved card is namecard-cli's"
