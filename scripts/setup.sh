#!/usr/bin/env bash
# Installs every system and npm dependency of Tarn on Debian 12. Idempotent: packages that are
# already present are skipped, and `npm ci` only runs when the lock file changed.
set -euo pipefail
cd "$(dirname "$0")/.."

DEBIAN_PACKAGES=(
  build-essential cmake ninja-build pkg-config git ca-certificates curl
  libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev libglib2.0-dev-bin
  libcurl4-openssl-dev libssl-dev libboost1.81-dev libboost-url1.81-dev nlohmann-json3-dev libsqlite3-dev
  libhiredis-dev redis-server
  libgtest-dev libgmock-dev libbenchmark-dev libcmark-gfm-dev libcmark-gfm-extensions-dev
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools at-spi2-core locales
  webkit2gtk-driver chromium chromium-driver
  clang libclang-rt-14-dev wrk hyperfine xdotool
  dpkg-dev file desktop-file-utils appstream xdg-utils libglib2.0-bin
)
# The machine's Node.js (20, with its own npm) is used when present; Debian's otherwise.
command -v npm >/dev/null 2>&1 || DEBIAN_PACKAGES+=(nodejs npm)

missing=()
for pkg in "${DEBIAN_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "[setup] installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ -f interface/package-lock.json ]; then
  stamp=interface/node_modules/.tarn-lock-stamp
  if [ ! -f "$stamp" ] || ! cmp -s interface/package-lock.json "$stamp"; then
    echo "[setup] npm ci in interface/"
    (cd interface && npm ci --no-audit --no-fund --loglevel=error)
    cp interface/package-lock.json "$stamp"
  fi
fi
echo "[setup] dependencies ready"
