# Shared by the scripts and the test suites: where PostgreSQL's server
# programs are, found as the emulator finds them.

# postgres_bin_dir: prints the newest /usr/lib/postgresql/<major>/bin that
# has initdb, postgres and pg_ctl (else pg_config's bin folder when it has
# them); fails when there is none.
postgres_bin_dir() {
  local dir major newest="" best=""
  for dir in /usr/lib/postgresql/*/bin; do
    major="$(basename "$(dirname "$dir")")"
    [[ "$major" =~ ^[0-9]+$ ]] || continue
    [[ -x "$dir/initdb" && -x "$dir/postgres" && -x "$dir/pg_ctl" ]] || continue
    if [[ -z "$newest" ]] || ((major > newest)); then
      newest="$major"
      best="$dir"
    fi
  done
  if [[ -z "$best" ]]; then
    best="$(pg_config --bindir 2>/dev/null)" || return 1
    [[ -x "$best/initdb" && -x "$best/postgres" && -x "$best/pg_ctl" ]] || return 1
  fi
  printf '%s\n' "$best"
}
