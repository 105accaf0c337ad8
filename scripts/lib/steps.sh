# Step helpers for the set-up, build and run scripts: every step says what it
# does, and a step that runs long says that it is still at work, so the
# terminal is never silent for more than ten seconds.

# step LABEL: a heading for what comes next.
step() {
  printf '%s\n' "-- $*"
}

# with_heartbeat LABEL CMD...: runs CMD; while it runs, prints LABEL with the
# seconds elapsed every 10 s. Returns CMD's status.
with_heartbeat() {
  local label="$1"; shift
  local start=$SECONDS
  "$@" &
  local pid=$!
  (
    while sleep 10; do
      kill -0 "$pid" 2>/dev/null || exit 0
      printf '   %s ... %d s\n' "$label" "$((SECONDS - start))"
    done
  ) &
  local ticker=$!
  local status=0
  wait "$pid" || status=$?
  kill "$ticker" 2>/dev/null || true
  wait "$ticker" 2>/dev/null || true
  return $status
}
