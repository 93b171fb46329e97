# Shared helpers of scripts/run and scripts/test. Source, don't run.

KV_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# Debian packages, by purpose.
KV_BUILD_PACKAGES=(cmake ninja-build g++ ccache pkg-config
  qt6-base-dev qt6-websockets-dev qt6-svg-dev qt6-webengine-dev qt6-httpserver-dev
  qtkeychain-qt6-dev qcoro-qt6-dev libyaml-cpp-dev libgl-dev)
KV_RUN_PACKAGES=(libsecret-1-0 gnome-keyring dbus-daemon dbus-bin xvfb xauth fonts-noto-color-emoji
  postgresql nodejs)
KV_TEST_PACKAGES=(imagemagick libbenchmark-dev git)

kv_log() { echo "[kelvadon] $*" >&2; }
kv_die() { echo "[kelvadon] error: $*" >&2; exit 1; }

kv_as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# Installs whichever of the given packages are missing; a no-op (well under
# a second) when all are present.
kv_ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  kv_log "installing: ${missing[*]}"
  kv_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  kv_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
    || kv_die "apt-get install failed for: ${missing[*]}"
}

kv_check_node() {
  command -v node >/dev/null && command -v npm >/dev/null || kv_die "Node.js 20 or later with npm is required"
  local major
  major=$(node -p 'process.versions.node.split(".")[0]')
  [[ $major -ge 20 ]] || kv_die "Node.js 20 or later is required (found $(node --version))"
}

# Configures and builds one build folder: kv_build <dir> <cmake args...>
kv_build() {
  local dir="$1"; shift
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  # Relative paths in the cache key: a fresh clone elsewhere still hits.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$KV_ROOT}"
  cmake -S "$KV_ROOT" -B "$dir" -G Ninja "$@" >/dev/null || kv_die "cmake configuration failed"
  cmake --build "$dir" -- -j"$(nproc)" || kv_die "build failed"
}

# Reads `scripts/backend status` and exports what clients need. Returns 1
# when no backend is running.
kv_export_backend() {
  local line key value out
  out=$("$KV_ROOT/scripts/backend" status 2>/dev/null) || return 1
  while IFS= read -r line; do
    key=${line%%=*}; value=${line#*=}
    case "$key" in
      serverUrl) export KELVADON_SERVER_URL="$value" ;;
      liveQueryUrl) export KELVADON_LIVEQUERY_URL="$value" ;;
      appId) export KELVADON_APP_ID="$value" ;;
      clientKey) export KELVADON_CLIENT_KEY="$value" ;;
      modelUrl) export KELVADON_MODEL_URL="$value" ;;
      dataDir) export KELVADON_BACKEND_DATA="$value" ;;
    esac
  done <<<"$out"
  [[ -n "${KELVADON_SERVER_URL:-}" ]]
}

# Starts a throwaway, unlocked Secret Service keyring on the current
# (private) session bus. Its files live in a temporary folder.
kv_start_test_keyring() {
  local home
  home=$(mktemp -d /tmp/kelvadon-keyring.XXXXXX)
  eval "$(printf 'kelvadon-test' | HOME="$home" XDG_DATA_HOME="$home/.local/share" gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
  export GNOME_KEYRING_CONTROL
}
