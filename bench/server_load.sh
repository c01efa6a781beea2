#!/usr/bin/env bash
# The service's figures under load, in one run on this machine: cards rendered and encoded per
# second without HTTP (server_bench, every core), then with wrk over HTTP against one
# namecard-server: uncached GET /card.png with the default avatar, the same with If-None-Match
# (304), and through nginx's cache in front of two replicas; the server's memory after each.
#   bench/server_load.sh [BUILD-FOLDER] [SECONDS] [CONNECTIONS]
# It builds what it runs, with the benchmarks on, in BUILD-FOLDER (build/bench by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
seconds=${2:-15}
connections=${3:-64}

generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF)
cmake -S . -B "$build" "${generator[@]}" -DNAMECARD_BENCH=ON >/dev/null
ninja -C "$build" namecard-server server_bench
server=$build/bin/namecard-server
target="/card.png?nickname=%E5%B0%8F%E6%98%8E&forum=bench&qq=10001&template=1"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

echo "== without HTTP (server_bench)"
"$build/bin/server_bench" --benchmark_filter='BM_CardBmp|BM_CardPngFast$' \
  --benchmark_min_time=3 2>/dev/null | grep '^BM_'

# Cards a second on every core without HTTP, over as long as each wrk run: other work on the
# machine changes both alike.
in_process() {
  echo "== without HTTP, every core ($1)"
  "$build/bin/server_bench" --benchmark_filter='BM_CardPngFastEveryCore' \
    --benchmark_min_time="$seconds" 2>/dev/null | grep -o 'items_per_second=.*'
}

# The CPU time a process has used, in milliseconds.
cpu_ms() {
  local ticks
  ticks=$(awk '{print $14 + $15}' "/proc/$1/stat")
  echo $((ticks * 1000 / $(getconf CLK_TCK)))
}

# Requests the server has answered, from its /metrics.
answered() {
  curl -s --noproxy '*' "http://127.0.0.1:$port/metrics" |
    awk '/^namecard_requests_total/ {sum += $2} END {print sum}'
}

memory() {
  grep -E '^(VmRSS|VmHWM)' "/proc/$1/status" | tr -s ' \t' ' ' | tr '\n' ' '
  echo
}

run_wrk() {
  local name=$1 url=$2
  shift 2
  echo "== $name"
  wrk -t2 -c"$connections" -d"${seconds}s" --latency "$@" "$url" |
    grep -E 'Requests/sec|Non-2xx|Socket errors|^ +(50|99)%'
}

"$server" --listen 127.0.0.1:0 --no-access-log 2>"$work/server.log" &
pids+=($!)
server_pid=$!
for _ in $(seq 1 200); do
  grep -q 'listening on' "$work/server.log" && break
  sleep 0.05
done
port=$(sed -n 's|.*listening on http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$work/server.log")
url="http://127.0.0.1:$port$target"
tag=$(curl -s --noproxy '*' -D - -o /dev/null "$url" | sed -n 's/^ETag: \(.*\)\r$/\1/Ip')

in_process before
cpu_before=$(cpu_ms "$server_pid")
answered_before=$(answered)
run_wrk "uncached GET (one server, every card rendered)" "$url"
cpu_after=$(cpu_ms "$server_pid")
answered_after=$(answered)
echo "server CPU per answer: $(((cpu_after - cpu_before) * 1000 / (answered_after - answered_before))) us"
echo "server memory: $(memory "$server_pid")"
in_process after
run_wrk "304 (If-None-Match)" "$url" -H "If-None-Match: $tag"
echo "server memory: $(memory "$server_pid")"

scripts/serve-behind-nginx --server "$server" -- --no-access-log >"$work/cluster.out" 2>&1 &
pids+=($!)
for _ in $(seq 1 400); do
  grep -q '^ready' "$work/cluster.out" && break
  sleep 0.05
done
front=$(sed -n 's|^nginx \(http://[^ ]*\)/ pid .*|\1|p' "$work/cluster.out")
curl -s --noproxy '*' -o /dev/null "$front$target"
run_wrk "nginx cache in front of two replicas" "$front$target"
