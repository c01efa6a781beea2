#!/usr/bin/env bash
# Links in the pane's page that ask for a new window, clicked as a user would, with the forum's
# home page served by a stand-in and the program run as an unprivileged user under openbox:
# - a link to inline data (a data: address) in a new window, followed or opened by the page's
#   script on the click, opens nothing: no window, no question, nothing handed to the desktop,
#   and the page stays (a later click's question, answered 打开, hands out its own address);
# - a link to the forum over HTTPS whose certificate fails, the page's last focusable element:
#   after the click the focus stays in the pane, and a letter typed then leaves 个性签名 (and
#   every other box) as it was.
source "$(dirname "$0")/forum.sh"
enter_forum_namespace "$0" "$@"
source "$(dirname "$0")/lib.sh"
NAMECARD=$(readlink -f "$1")
NAMECARD_CLI=$(readlink -f "$2")
HOST=${FORUM_HOST%%:*}

start_x 1024x768
start_wm openbox
start_forum

# Esc in the nickname box, the thank-you box, exit status 0.
end_run() {
  click_at "$wid" 612 42
  close_with_esc "$wid"
}

# The program's visible windows but the main one.
other_windows() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null || true); do
    [ "$id" = "$wid" ] || echo "$id"
  done
}

# Whether the pane still shows the test's page, whose background is #e8f4e8, at client 30, 400
# of the window.
page_shown() {
  import -window "$wid" -crop 1x1+30+400 -depth 8 txt:- 2>/dev/null | grep -qi '#e8f4e8'
}
page_gone() {
  ! page_shown
}

# A page that is one link from edge to edge, so that a click anywhere in the pane lands on it.
# Each click is noted by a request once the page has handled it. The first follows the link;
# the second opens the link's address in a new window from the page's script; the third asks
# for an address for another program, whose question comes after any that the first two
# brought.
link_page() {
  home_page <<HTML
<!DOCTYPE html><html><head><title>links</title><style>
html,body{margin:0;height:100%;background:#e8f4e8}
#link{position:fixed;inset:0;display:block}
</style></head><body><p>forum</p><a id=link href="$1" target=_blank>$2</a><script>
let clicks = 0;
link.addEventListener('click', e => {
  ++clicks;
  if (clicks === 2) { e.preventDefault(); window.open(link.href); }
  if (clicks > 2) { e.preventDefault(); location.href = 'mailto:marker@example.org'; }
  setTimeout(() => fetch('/click-done-' + clicks), 0);
});
requestAnimationFrame(() => requestAnimationFrame(() => fetch('/ready')));
</script></body></html>
HTML
}

# 1. A new window for inline data.
link_page 'data:text/html,<title>inline</title><b>inline</b>' 'inline'
start_run /ready
for _ in 1 2 3; do
  click_pane "$wid"
  wait_until 2 served_at_least 'GET /click-done-1' 1 && break
done
served_at_least 'GET /click-done-1' 1 || fail "the click on the link did not reach the page"
click_pane "$wid"
wait_until 10 served_at_least 'GET /click-done-2' 1 || fail "the second click did not reach the page"
click_pane "$wid"
wait_until 10 served_at_least 'GET /click-done-3' 1 || fail "the third click did not reach the page"
# The first question is the marker's: one for the data: address would have come first (and
# held back the marker's while up), and 打开 would have handed out nothing.
box=$(wait_window '打开外部程序' 10)
focus "$box"
xdotool key shift+Tab space # 打开
wait_until 10 test -s "$OPENED_LOG" || fail "打开 handed nothing out: the question was not the marker's"
[ "$(cat "$OPENED_LOG")" = "mailto:marker@example.org" ] || fail "handed to the desktop: $(cat "$OPENED_LOG")"
[ -z "$(maybe_window '打开外部程序' 0.1)" ] || fail "a second question"
[ -z "$(other_windows)" ] || fail "a window opened: $(for w in $(other_windows); do xdotool getwindowname "$w"; done)"
page_shown || fail "the pane no longer shows the page"
end_run
echo "PASS: a link to inline data in a new window opens nothing and asks nothing"

# 2. The forum's link over HTTPS, whose certificate fails, last in the page.
link_page "https://$HOST/" '技术论坛'
start_run /ready
wait_first_card "$wid" "$NAMECARD_CLI"
for _ in 1 2 3; do
  click_pane "$wid"
  wait_until 2 served_at_least 'GET /click-done-1' 1 && break
done
served_at_least 'GET /click-done-1' 1 || fail "the click on the link did not reach the page"
# The pane goes to the forum's address and shows the browser's page for the failed
# certificate instead of the link page.
wait_until 20 page_gone || fail "the pane still shows the link page"
xdotool type x
# A letter typed after it at the end of the nickname comes later: once the card shows that one
# alone, the first has gone where it went.
type_y_after_nickname "$wid" "$NAMECARD_CLI" \
  "the card is not the one with the nickname's y alone: the letter typed after the click reached a box"
end_run
echo "PASS: after a click on a link whose certificate fails, a typed letter leaves the boxes as they were"
