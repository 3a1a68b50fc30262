# Shared by scripts/run and scripts/test: start the local backend emulator
# and wait until it answers (asked with curl). Sets EMULATOR_PID and
# KG_EMULATOR_URL.
source "$(dirname "${BASH_SOURCE[0]}")/tools.sh"

free_port() {
  node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})'
}

# start_emulator BINARY DATA_DIR LOG_FILE [PORT] [extra args...]
start_emulator() {
  local bin="$1" data="$2" log="$3" port="${4:-}"
  shift 4 2>/dev/null || shift $#
  require_tools emulator curl || return 1
  [[ -n "$port" ]] || port="$(free_port)"
  mkdir -p "$data"
  "$bin" --data "$data" --port "$port" "$@" >"$log" 2>&1 &
  EMULATOR_PID=$!
  KG_EMULATOR_URL="http://127.0.0.1:$port"
  local i
  for i in $(seq 1 600); do
    if curl -fsS -o /dev/null "$KG_EMULATOR_URL/auth/v1/health" 2>/dev/null; then
      return 0
    fi
    if ! kill -0 "$EMULATOR_PID" 2>/dev/null; then
      echo "emulator exited during start; its log ($log):" >&2
      tail -n 30 "$log" >&2
      return 1
    fi
    sleep 0.2
  done
  echo "emulator did not answer within 120 s; its log: $log" >&2
  return 1
}
