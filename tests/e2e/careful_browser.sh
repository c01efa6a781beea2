#!/usr/bin/env bash
# The browser pane as a careful browser, with the forum's home page served by a stand-in and
# the program run as an unprivileged user under a window manager:
# - an address for another program (mailto:) reaches xdg-open only after the user's click and
#   the answer 打开; file:, data: and javascript: never; a timer's navigation never;
# - what xdg-open starts gets the environment the program was started with, in the home folder;
# - an alert() loop does not keep the window open: its close box closes it as always;
# - a site asking for a password gets our box, and its refusal page once 取消 is pressed,
#   after one request;
# - a page whose process is killed shows our note, and 重新加载 brings the page back;
# - a page that takes memory until the script engine gives up is stopped soon, and nothing of
#   its process's end reaches the terminal.
source "$(dirname "$0")/forum.sh"
enter_forum_namespace "$0" "$@"
source "$(dirname "$0")/lib.sh"
NAMECARD=$(readlink -f "$1")
HOST=${FORUM_HOST%%:*}

start_x 1024x768
start_wm openbox
start_forum

# The process that runs the pane's page: a renderer among the program's own processes (another
# test may run the program as the same user meanwhile).
page_process() {
  local -a queue=("$APP_PID")
  local p
  while [ ${#queue[@]} -gt 0 ]; do
    p=${queue[0]}
    queue=("${queue[@]:1}")
    if tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -q -- '--type=renderer'; then
      echo "$p"
      return 0
    fi
    mapfile -t -O "${#queue[@]}" queue < <(pgrep -P "$p" || true)
  done
  return 1
}

# Whether the pane shows our note for a page whose process died (its background is #f5f7fa;
# the pages of these tests are white), at client 30, 400 of the window.
note_shown() {
  import -window "$wid" -crop 1x1+30+400 -depth 8 txt:- 2>/dev/null | grep -qi '#f5f7fa'
}

# Esc in the nickname box, the thank-you box, exit status 0.
end_run() {
  click_at "$wid" 612 42
  close_with_esc "$wid"
}

no_question_within() {
  [ -z "$(maybe_window '打开外部程序' "$1")" ]
}

# The stand-in's environment holds what the program was started with and nothing else.
check_opener_environment() {
  local seen=$1 extra
  [ "$(head -n1 "$seen")" = "$TEST_HOME" ] || fail "xdg-open ran in $(head -n1 "$seen"), not the home folder"
  extra=$(tail -n +2 "$seen" | sed -n 's/^\([A-Za-z_][A-Za-z0-9_]*\)=.*/\1/p' |
    grep -vxE 'DISPLAY|HOME|XDG_RUNTIME_DIR|PATH|LANG|USER|PWD|OLDPWD|SHLVL|_|[A-Z]+SAN_OPTIONS' || true)
  [ -z "$extra" ] || fail "xdg-open got variables of the program's: ${extra//$'\n'/ }"
  grep -qx "HOME=$TEST_HOME" "$seen" || fail "xdg-open got another HOME"
}

# 1. Clicks and timers.
home_page <<'HTML'
<!DOCTYPE html><html><head><title>probe</title>
<style>html,body{margin:0;height:100%}</style></head><body><script>
// Each navigation is followed by a request that tells the test it has been made.
setTimeout(() => { location.href = 'mailto:timer@example.org'; fetch('/timer-done'); }, 300);
const tries = ['file:///etc/hostname', 'data:text/html,<b>x</b>', 'javascript:void(0)',
               'mailto:probe@example.org'];
let clicks = 0;
document.onclick = () => {
  if (clicks === 0) {
    setTimeout(() => { location.href = 'x-probe-late:timer'; fetch('/late-done'); }, 1500);
  }
  location.href = tries[Math.min(clicks, tries.length - 1)];
  fetch('/click-done-' + ++clicks);
};
</script></body></html>
HTML
start_run /timer-done
# The first click's own address is a file's; its timer fires a second and a half later. The
# first press into the new window may be lost: clicked again until the page has seen one.
for _ in 1 2 3; do
  click_pane "$wid"
  wait_until 2 served_at_least 'GET /click-done-1' 1 && break
done
wait_until 10 served_at_least 'GET /late-done' 1 || fail "the click's timer did not navigate"
no_question_within 0.1 || fail "a question for a file: address or a timer's navigation"
n=1
for what in data: javascript:; do
  n=$((n + 1))
  click_pane "$wid"
  wait_until 10 served_at_least "GET /click-done-$n" 1 || fail "the click on a $what address did not reach the page"
  no_question_within 0.1 || fail "a question for a $what address"
done
[ ! -s "$OPENED_LOG" ] || fail "handed out without a question: $(cat "$OPENED_LOG")"

click_pane "$wid"
box=$(wait_window '打开外部程序' 10)
focus "$box"
xdotool key Return  # the default answer is 取消
wait_until 5 no_question_within 0.1 || fail "Return left the question up"
# What 取消 might hand out would also be in the log at the end, which holds two lines only.
[ ! -s "$OPENED_LOG" ] || fail "取消 handed out $(cat "$OPENED_LOG")"

click_pane "$wid"
box=$(wait_window '打开外部程序' 10)
focus "$box"
xdotool key shift+Tab space  # 打开
wait_until 10 test -s "$OPENED_LOG" || fail "打开 handed nothing to xdg-open"
[ "$(cat "$OPENED_LOG")" = "mailto:probe@example.org" ] || fail "xdg-open got '$(cat "$OPENED_LOG")'"
check_opener_environment "$WORK/opener/0"
end_run
wait_until 10 grep -qx "http://$FORUM_HOST" "$OPENED_LOG" || fail "no home page at closing"
[ "$(cat "$OPENED_LOG")" = "mailto:probe@example.org
http://$FORUM_HOST" ] || fail "xdg-open got '$(cat "$OPENED_LOG")', expected the address and the home page"
check_opener_environment "$WORK/opener/1"
echo "PASS: addresses for other programs only after a click and 打开, with the user's environment"

# 2. An alert() loop, then the window manager's close.
home_page <<'HTML'
<!DOCTYPE html><html><head><title>trap</title></head><body><script>
setTimeout(() => { for (;;) alert('trapped'); }, 300);
</script></body></html>
HTML
start_run
dialog=$(wait_window "$HOST 显示" 20)
wmctrl -i -c "$wid"
box=$(wait_window '信息：' 20)
# The page's dialog goes before the thank-you box comes.
[ -z "$(maybe_window "$HOST 显示" 0.1)" ] || fail "the page's dialog stayed up"
focus "$box"
xdotool key Return
wait_exit 30
[ "$EXIT_STATUS" -eq 0 ] || { cat "$WORK/app.log" >&2; fail "exit status $EXIT_STATUS after an alert loop"; }
echo "PASS: an alert loop, the close box, the thank-you box, exit 0"

# 3. A site that asks for a password.
home_page <<'HTML'
<!DOCTYPE html><html><head><meta http-equiv="refresh" content="0; url=/auth/"></head></html>
HTML
start_run
box=$(wait_window '需要登录' 20)
focus "$box"
xdotool key Escape
# The refusal page is shown only once the log-in is over: any other request, or box, came
# before it.
wait_until 10 served_at_least 'GET /seen-401.png' 1 ||
  fail "the server's refusal page was not shown"
[ "$(requests_for 'GET /auth/')" -eq 1 ] || fail "$(requests_for 'GET /auth/') requests for the page, expected 1"
[ -z "$(maybe_window '需要登录' 0.1)" ] || fail "the box came again"
end_run
echo "PASS: a password box, 取消 shows the server's page after one request"

# 4. The page's process dies.
home_page <<'HTML'
<!DOCTYPE html><html><head><title>forum</title></head><body>forum<script>
requestAnimationFrame(() => requestAnimationFrame(() => fetch('/ready')));
</script></body></html>
HTML
start_run /ready
renderer=$(page_process) || fail "no renderer process"
kill -9 "$renderer"
wait_until 10 note_shown || fail "no note for the page whose process died"
[ "$(requests_for 'GET /')" -eq 1 ] || fail "the page came back by itself: $(cat "$SERVED")"
click_pane "$wid" 20 20
xdotool key Tab Return  # 重新加载, the note's one link
wait_until 10 served_at_least 'GET /' 2 || fail "重新加载 did not load the page again"
end_run
echo "PASS: a killed page shows a note whose 重新加载 brings it back"

# 5. A page that takes memory until the script engine gives up.
home_page <<'HTML'
<!DOCTYPE html><html><head><title>hog</title></head><body>hog<script>
requestAnimationFrame(() => requestAnimationFrame(() => fetch('/ready')));
const kept = [];
setTimeout(() => { for (;;) kept.push(new Array(1e6).fill(Math.random())); }, 3000);
</script></body></html>
HTML
start_run /ready
renderer=$(page_process) || fail "no renderer process"
wait_until 30 process_gone "$renderer" || fail "the page's process still runs after 30 s"
wait_until 10 note_shown || fail "no note for the page that ran out of memory"
click_pane "$wid" 20 20
xdotool key Tab Return  # 重新加载: the page comes again, and goes the same way
wait_until 10 served_at_least 'GET /' 2 || fail "no note with 重新加载 after the page ran out of memory"
wait_until 10 served_at_least 'GET /ready' 2 || fail "the page did not come again"
end_run
if grep -E 'Last few GCs|JS stacktrace|OOM|out of memory|v8' "$WORK/app.log" >&2; then
  fail "the page's process wrote the lines above to the program's terminal"
fi
echo "PASS: a page out of memory is stopped, shows the note, and writes nothing to the terminal"
