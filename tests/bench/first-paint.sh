# Shared by the benchmarks that time a cold start with kg-first-paint (sourced,
# not run on its own): an emulator with demo data, a virtual display, and
# reading the tool's figures.
BENCH_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# demo_emulator BUILD TMP PORT: starts an emulator with demo data on PORT
# unless one answers there already. Sets BENCH_EMULATOR_PID (empty when none
# was started).
demo_emulator() {
  local build="$1" tmp="$2" port="$3"
  BENCH_EMULATOR_PID=""
  if [[ -x "$build/emulator/kellenglanz-emulator" ]] &&
     ! curl -fsS -o /dev/null "http://127.0.0.1:$port/auth/v1/health" 2>/dev/null; then
    source "$BENCH_ROOT/scripts/lib/emulator.sh"
    start_emulator "$build/emulator/kellenglanz-emulator" "$tmp/emulator-$port" "$tmp/emulator-$port.log" "$port"
    BENCH_EMULATOR_PID="$EMULATOR_PID"
  fi
}

# start_xvfb: starts a virtual display and exports DISPLAY. Sets BENCH_XVFB_PID.
start_xvfb() {
  local line number
  exec 3< <(Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null & echo "pid $!")
  read -r -u 3 line
  BENCH_XVFB_PID="${line#pid }"
  read -r -u 3 number
  export DISPLAY=":$number"
}

# first_paint BUILD DATA APP [kg-first-paint options]: one cold start of APP,
# timed by BUILD's kg-first-paint, with fresh data folders under DATA;
# prints the tool's line.
first_paint() {
  local build="$1" data="$2" app="$3"
  shift 3
  mkdir -p "$data/data" "$data/cache" "$data/config"
  XDG_DATA_HOME="$data/data" XDG_CACHE_HOME="$data/cache" XDG_CONFIG_HOME="$data/config" \
    "$build/shell/kg-first-paint" "$@" Kellenglanz 30000 "$app"
}

# stop_bench_processes: ends the display and the emulator started here, and
# waits for the emulator so that its port is free again.
stop_bench_processes() {
  kill "$BENCH_XVFB_PID" 2>/dev/null || true
  if [[ -n "${BENCH_EMULATOR_PID:-}" ]]; then
    kill "$BENCH_EMULATOR_PID" 2>/dev/null && wait "$BENCH_EMULATOR_PID" 2>/dev/null || true
  fi
}

# field NAME LINE: the number after NAME= in LINE.
field() { sed -n "s/.*\<$1=\([0-9]*\).*/\1/p" <<<"$2"; }

# median VALUES...
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
