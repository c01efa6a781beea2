# shellcheck shell=bash
# A stand-in for the forum, for end-to-end tests that need pages of their own on the forum's
# host: the test runs in a network and mount namespace of its own, where the host name leads to
# a small web server on this machine (HTTP and HTTPS); nothing outside the test sees either.
# The program runs as an unprivileged user (nobody), as a desktop user would: Chromium's
# sandbox on, a home folder and a runtime folder of its own.
#
# Call enter_forum_namespace "$0" "$@" first of all, before lib.sh is sourced (it runs the
# script again); then source lib.sh and call start_forum.

TEST_UID=$(id -u nobody 2>/dev/null || echo 65534)
TEST_GID=$(id -g nobody 2>/dev/null || echo 65534)

# Runs this script again inside a new network and mount namespace (as root only: the test
# switches users); a script run by another user is skipped with status 77.
enter_forum_namespace() {
  local script=$1
  shift
  [ -n "${NAMECARD_FORUM_NS:-}" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: needs root for a private network namespace and an unprivileged test user"
    exit 77
  fi
  NAMECARD_FORUM_NS=1 exec unshare --net --mount --fork bash "$script" "$@"
}

# Brings up the namespace's loopback, maps the forum's host to it, and starts the stand-in
# server on ports 80 and 443 with the pages of $SITE; every request lands in $SERVED.
start_forum() {
  ip link set lo up
  local host=${FORUM_HOST%%:*}
  cp /etc/hosts "$WORK/hosts"
  printf '127.0.0.1 %s\n::1 %s\n' "$host" "$host" >>"$WORK/hosts"
  mount --bind "$WORK/hosts" /etc/hosts
  SITE="$WORK/site"
  SERVED="$WORK/served.log"
  mkdir -p "$SITE"
  : >"$SERVED"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$host" \
    -keyout "$WORK/key.pem" -out "$WORK/cert.pem" >/dev/null 2>&1 || fail "no certificate"
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/forum_server.py" "$SITE" "$SERVED" \
    --https "$WORK/cert.pem" "$WORK/key.pem" >"$WORK/server.log" 2>&1 &
  FORUM_PID=$!
  # The server is the test's too: it goes with the rest when the test ends.
  trap 'kill "$FORUM_PID" 2>/dev/null || true; cleanup' EXIT
  wait_until 10 forum_answers || { cat "$WORK/server.log" >&2; fail "the forum stand-in did not start"; }
  : >"$SERVED"
}

forum_answers() {
  curl -s -o /dev/null "http://${FORUM_HOST%%:*}/"
}

# The forum's home page for the next start.
home_page() {
  cat >"$SITE/index.html"
}

# How many requests the server got for a path (method and path, as "GET /auth/").
requests_for() {
  grep -c " $1\$" "$SERVED" || true
}

served_at_least() {
  [ "$(requests_for "$1")" -ge "$2" ]
}

# A fresh home folder, runtime folder and logging xdg-open for the test user. The stand-in
# notes each address it gets in $OPENED_LOG and, for each call, its working folder and
# environment in $WORK/opener/N.
prepare_test_user() {
  chmod 755 "$WORK"
  TEST_HOME="$WORK/home"
  TEST_RUNTIME="$WORK/runtime"
  rm -rf "$TEST_HOME" "$TEST_RUNTIME" "$WORK/opener"
  mkdir -p "$TEST_HOME" "$TEST_RUNTIME" "$WORK/opener" "$WORK/bin"
  chmod 700 "$TEST_RUNTIME"
  OPENED_LOG="$WORK/opened.log"
  : >"$OPENED_LOG"
  cat >"$WORK/bin/xdg-open" <<SH
#!/bin/sh
n=\$(ls "$WORK/opener" | wc -l)
{ pwd; env; } >"$WORK/opener/\$n"
for a in "\$@"; do printf '%s\n' "\$a" >>"$OPENED_LOG"; done
SH
  chmod 755 "$WORK/bin/xdg-open"
  chown -R "$TEST_UID:$TEST_GID" "$TEST_HOME" "$TEST_RUNTIME" "$WORK/opener" "$OPENED_LOG"
}

# Starts the program as the test user, in a desktop-like environment of its own: no variable
# of the test's shell but the display and PATH, and no session bus (the program names one of
# its own then, which what it starts for the desktop must not inherit). The sanitizers' settings
# go along in the sanitizer build.
start_app_as_user() {
  local sanitizers=()
  [ -z "${ASAN_OPTIONS:-}" ] || sanitizers+=("ASAN_OPTIONS=$ASAN_OPTIONS")
  [ -z "${UBSAN_OPTIONS:-}" ] || sanitizers+=("UBSAN_OPTIONS=$UBSAN_OPTIONS")
  start_app setpriv --reuid="$TEST_UID" --regid="$TEST_GID" --clear-groups \
    env -i DISPLAY="$DISPLAY" HOME="$TEST_HOME" XDG_RUNTIME_DIR="$TEST_RUNTIME" \
    PATH="$WORK/bin:/usr/local/bin:/usr/bin:/bin" LANG=C.UTF-8 USER=nobody \
    "${sanitizers[@]}" "$@"
}

# Starts $NAMECARD as the test user on the stand-in's current home page, waits for its window
# (its id in wid) and for the home page's request, then, given $1 (a path), for the request the
# page makes for it when it is ready for the test (drawn, its first timer run...).
start_run() {
  prepare_test_user
  : >"$SERVED"
  start_app_as_user "$NAMECARD"
  # shellcheck disable=SC2034 # read by the scripts that source this
  wid=$(wait_window "$MAIN_TITLE")
  wait_until 20 served_at_least 'GET /' 1 || fail "the pane did not ask for the home page"
  [ -z "${1:-}" ] || wait_until 20 served_at_least "GET $1" 1 || fail "the page did not ask for $1"
}

# The pane's place on the screen: its client position is 8, 192 in the main window.
click_pane() {
  click_at "$1" $((8 + ${2:-196})) $((192 + ${3:-112}))
}

# Waits up to $2 seconds for a window whose title is exactly $1 and prints its id; prints
# nothing (and succeeds) when none came.
maybe_window() {
  local title=$1 tries ids
  tries=$(awk -v s="${2:-2}" 'BEGIN { print int(s * 10) }')
  while [ "$tries" -gt 0 ]; do
    # shellcheck disable=SC2016 # the $ is the regular expression's, escaped as text
    ids=$(xdotool search --onlyvisible --name "^$(printf '%s' "$title" | sed 's/[][\.*^$()+?{}|]/\\&/g')\$" 2>/dev/null || true)
    [ -n "$ids" ] && { echo "$ids" | head -n1; return 0; }
    sleep 0.1
    tries=$((tries - 1))
  done
}
