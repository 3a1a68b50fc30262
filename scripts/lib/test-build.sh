# Shared by scripts/test and scripts/bench, which use the same build folder:
# configures the test configuration of the build in $KG_BUILD (automation
# and tests on, the app talking to the emulator on $KG_EMULATOR_PORT, 54329
# unless set, the front end built by the `node` on PATH, see use_node) and
# builds it. Returns non-zero when either step fails.
build_test_configuration() {
  export KG_EMULATOR_PORT="${KG_EMULATOR_PORT:-54329}"
  cmake -S "$KG_ROOT" -B "$KG_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELLENGLANZ_AUTOMATION=ON -DKELLENGLANZ_BUILD_TESTS=ON \
    -DKELLENGLANZ_NODE="$(command -v node)" \
    -DKELLENGLANZ_PROJECT_URL="http://127.0.0.1:$KG_EMULATOR_PORT" >/dev/null || return 1
  cmake --build "$KG_BUILD"
}

# selected NAME [WANTED...]: true when no names are wanted or NAME contains
# one of them.
selected() {
  local name="$1" want
  shift
  (($#)) || return 0
  for want in "$@"; do [[ "$name" == *"$want"* ]] && return 0; done
  return 1
}
