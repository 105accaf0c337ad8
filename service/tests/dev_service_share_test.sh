#!/usr/bin/env bash
# Two windows of one tree share one development service (scripts/lib/dev-service.sh):
# the second says the first is running and starts no listener of its own;
# closing the first leaves the service to the second; closing the last ends it.
# Usage: dev_service_share_test.sh SERVICE_EXECUTABLE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
lib="$here/../../scripts/lib/dev-service.sh"
service_exe="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/kestrium-share.XXXXXX")"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -f "$work/build/dev-service.pid" ] && kill "$(cat "$work/build/dev-service.pid")" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/build/service"
ln -s "$service_exe" "$work/build/service/kestrium_service"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
fail() { echo "FAIL: $*" >&2; exit 1; }

# window N: joins the service, says so in window-N.out, then stays open until
# its file close-N appears (the window's close), and leaves.
window() {
  local n="$1"
  (
    . "$lib"
    dev_service_share "$work/build" "$port" --db "$work/build/dev-service.sqlite"
    trap 'dev_service_leave' EXIT
    echo joined
    until [ -e "$work/close-$n" ]; do sleep 0.1; done
  ) >"$work/window-$n.out" 2>&1 &
  pids+=($!)
}
wait_for() { # wait_for WHAT CONDITION...: up to 60 s
  local what="$1"; shift
  for _ in $(seq 600); do "$@" && return 0; sleep 0.1; done
  fail "$what"
}
listeners() { ss -Hltn "sport = :$port" | wc -l; }
joined() { grep -q '^joined$' "$work/window-$1.out"; }
answers() { curl -fsS -o /dev/null -m 3 "http://127.0.0.1:$port/api/announcements.php"; }
gone() { ! answers && [ "$(listeners)" -eq 0 ]; }

window 1
wait_for "the first window joins" joined 1
grep -q "development service on 127.0.0.1:$port" "$work/window-1.out" || fail "the first window did not start the service: $(cat "$work/window-1.out")"
window 2
wait_for "the second window joins" joined 2
grep -q "already running on 127.0.0.1:$port" "$work/window-2.out" || fail "the second window did not say the service runs: $(cat "$work/window-2.out")"
[ "$(listeners)" -eq 1 ] || fail "$(listeners) listeners on port $port"
[ "$(pgrep -fc -- "--port $port")" -eq 1 ] || fail "more than one service for port $port"

touch "$work/close-1"
wait "${pids[0]}"
answers || fail "closing the first window ended the service the second uses"
window 3
wait_for "a third window joins" joined 3
grep -q "already running" "$work/window-3.out" || fail "the third window started a service of its own"
[ "$(listeners)" -eq 1 ] || fail "$(listeners) listeners after the third window joined"

touch "$work/close-2" "$work/close-3"
wait "${pids[1]}" "${pids[2]}"
wait_for "the service ends with the last window" gone
echo "one service per port: ok"
