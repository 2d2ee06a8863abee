# Shared by the scripts: paths, settings and the packages the system needs.
# shellcheck shell=bash
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${TESSOR_BUILD_DIR:-$ROOT/build}
BIN_DIR=$BUILD_DIR/bin

PACKAGES=(
  g++ cmake make ccache
  qt6-base-dev libqt6sql6-psql qt6-charts-dev libqt6opengl6-dev libgl-dev
  qt6-translations-l10n
  postgresql-15 postgresql-client-15
  fonts-wqy-microhei poppler-utils
)

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# One build at a time on this machine: builds share its two cores.
build_all() {
  mkdir -p "$BUILD_DIR"
  (
    flock 9
    if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
      cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$BUILD_DIR" -j2 "$@"
  ) 9>"$BUILD_DIR/.build.lock"
}
