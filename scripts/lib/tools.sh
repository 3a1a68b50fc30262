# Shared by the scripts and the test suites: the Node.js they run on, and a
# check for the programs they call.
#
# The front-end tool chain needs Node.js 20.19 or newer. A Node.js on PATH
# that is new enough is used as it is. Otherwise scripts/setup unpacks the
# release pinned below into .tools/node of the checkout (ignored by git), and
# use_node puts its bin folder first on PATH. The release comes from the npm
# registry: node-linux-<arch> holds the official node binary, the npm package
# the npm that goes with it (the official archives bundle the two). Each
# package is checked against the integrity pinned here (the registry's
# dist.integrity) before it is unpacked.

KG_NODE_MIN_MAJOR=20
KG_NODE_MIN_MINOR=19
KG_NODE_VERSION=26.15.0
declare -gA KG_NODE_INTEGRITY=(
  [x64]=sha512-vNSjNltzqGz+qrKUUnPfss+HztbcJUzS4FRLlC+FDiiZ+jIxBkUwqr4yyFlSuop2fKQIdmUPTsssIs+gHT3x9Q==
  [arm64]=sha512-fWMiHwDIwgnhWAH0i+m5H005V231HOdlePzjJ5yvShRlfkC+7vqAv87FyfNPaCQ2bgOCPZFcHIZhwtbrZfK+gA==
)
KG_NPM_VERSION=11.21.3
KG_NPM_INTEGRITY=sha512-5Cf+jE+XctbhH/zjOOqXC+ity7eec/Tkk4Ql38tf6w+1htp2wYPHmE4c1R1Es3DY227Ac14+SLrlYJwkBicbTg==

KG_NODE_HOME="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/.tools/node"

# node_arch: the registry's name for this machine's architecture (x64,
# arm64); fails for others, which have no pinned release.
node_arch() {
  local arch
  arch="$(dpkg --print-architecture 2>/dev/null || uname -m)"
  case "$arch" in
    amd64 | x86_64) echo x64 ;;
    arm64 | aarch64) echo arm64 ;;
    *) return 1 ;;
  esac
}

# node_new_enough NODE: true when NODE runs and is 20.19 or newer.
node_new_enough() {
  local version major minor
  version="$("$1" --version 2>/dev/null)" || return 1
  version="${version#v}"
  major="${version%%.*}"
  minor="${version#*.}"
  minor="${minor%%.*}"
  [[ "$major" =~ ^[0-9]+$ && "$minor" =~ ^[0-9]+$ ]] || return 1
  ((major > KG_NODE_MIN_MAJOR || (major == KG_NODE_MIN_MAJOR && minor >= KG_NODE_MIN_MINOR)))
}

# system_node: the first node on PATH outside .tools/node.
system_node() {
  local dir IFS=:
  for dir in $PATH; do
    [[ "$dir" == "$KG_NODE_HOME/bin" ]] && continue
    if [[ -x "${dir:-.}/node" ]]; then
      echo "${dir:-.}/node"
      return 0
    fi
  done
  return 1
}

# pinned_node_stamp: what .tools/node holds when it is the pinned release.
pinned_node_stamp() {
  local arch
  arch="$(node_arch)" || return 1
  echo "node-linux-$arch@$KG_NODE_VERSION ${KG_NODE_INTEGRITY[$arch]} npm@$KG_NPM_VERSION $KG_NPM_INTEGRITY"
}

pinned_node_installed() {
  local stamp
  stamp="$(pinned_node_stamp)" || return 1
  [[ -x "$KG_NODE_HOME/bin/node" && "$(cat "$KG_NODE_HOME/.pinned" 2>/dev/null)" == "$stamp" ]]
}

# use_node: makes `node`, `npm` and `npx` on PATH the ones to use: a system
# Node.js that is new enough, else the pinned one in .tools/node. Fails with
# a message when there is neither (scripts/setup installs it).
use_node() {
  local sys
  if sys="$(system_node)" && node_new_enough "$sys"; then
    return 0
  fi
  if pinned_node_installed; then
    case ":$PATH:" in
      *":$KG_NODE_HOME/bin:"*) ;;
      *) export PATH="$KG_NODE_HOME/bin:$PATH" ;;
    esac
    return 0
  fi
  echo "Node.js $KG_NODE_MIN_MAJOR.$KG_NODE_MIN_MINOR or newer is missing (found: ${sys:-none}${sys:+ $("$sys" --version 2>/dev/null)}); scripts/setup installs it" >&2
  return 1
}

# require_tools WHO TOOL...: true when every TOOL is on PATH; otherwise names
# each missing one on standard error.
require_tools() {
  local who="$1" tool status=0
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$who: $tool is missing (scripts/setup installs it)" >&2
      status=1
    fi
  done
  return $status
}
