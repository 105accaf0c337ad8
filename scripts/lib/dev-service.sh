# The development service shared by the windows of one tree (sourced by
# scripts/run). One service per port: the first window starts it, a later one
# says it is running and uses it, and it ends when the last window closes.
# Each window holds a shared lock on BUILD_DIR/dev-service.lock (file
# descriptor 9) while it is open; joining and leaving are taken one at a time
# under BUILD_DIR/dev-service.start.lock (file descriptor 8).

# dev_service_answers PORT: true when a development service answers on loopback PORT.
dev_service_answers() {
  curl -fsS -o /dev/null -m 3 "http://127.0.0.1:$1/api/announcements.php" 2>/dev/null
}

# dev_service_share BUILD_DIR PORT [SERVICE ARGS...]: joins the service on PORT,
# starting BUILD_DIR/service/kestrium_service when none answers there.
dev_service_share() {
  local build_dir="$1" port="$2"
  shift 2
  _dev_service_pidfile="$build_dir/dev-service.pid"
  exec 8>"$build_dir/dev-service.start.lock" 9>"$build_dir/dev-service.lock"
  flock -x 8
  local pid=""
  [ -f "$_dev_service_pidfile" ] && pid="$(cat "$_dev_service_pidfile")"
  if dev_service_answers "$port"; then
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      echo "run: the development service is already running on 127.0.0.1:$port (process $pid, started by another ./scripts/run); this window uses it"
    else
      rm -f "$_dev_service_pidfile"
      echo "run: a development service is already running on 127.0.0.1:$port (not started from this tree); this window uses it"
    fi
  else
    local log="$build_dir/dev-service.log"
    # Its own session, so a Ctrl+C meant for one window's terminal does not
    # end the service that other windows use; the lock stays with the windows.
    setsid "$build_dir/service/kestrium_service" --port "$port" "$@" >"$log" 2>&1 8>&- 9>&- </dev/null &
    pid=$!
    until dev_service_answers "$port"; do
      if ! kill -0 "$pid" 2>/dev/null; then
        echo "run: the development service did not start on 127.0.0.1:$port:" >&2
        cat "$log" >&2
        flock -u 8
        return 1
      fi
      sleep 0.1
    done
    echo "$pid" >"$_dev_service_pidfile"
    echo "run: development service on 127.0.0.1:$port (process $pid; its log: $log)"
  fi
  flock -s 9
  flock -u 8
}

# dev_service_leave: this window is done; the last one to leave stops the service.
dev_service_leave() {
  flock -x 8
  # Alone on the share lock only when no other window holds it.
  if flock -x -n 9; then
    local pid=""
    [ -f "$_dev_service_pidfile" ] && pid="$(cat "$_dev_service_pidfile")"
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      rm -f "$_dev_service_pidfile"
    fi
  fi
  flock -u 9 2>/dev/null || true
  flock -u 8
}
