#!/usr/bin/env bash
# Full-system tests: the real tarn under Xvfb, in a private D-Bus session with an unlocked
# gnome-keyring as its Secret Service, and a temporary home; driven through WebKitWebDriver.
# Usage: system.sh JUNIT_XML   ($TARN_BINARY overrides the tarn under test; default build/host/tarn)
set -euo pipefail
report=$(realpath -m "$1")
cd "$(dirname "$0")/../.."
export TARN_BINARY=${TARN_BINARY:-$PWD/build/host/tarn}
if [ ! -x "$TARN_BINARY" ]; then
  echo "[system] no tarn at $TARN_BINARY: build it first" >&2
  exit 1
fi

tmp=$(mktemp -d /tmp/tarn-system.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home TARN_SYSTEM_TMP=$tmp
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$tmp/runtime
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset BROWSER

cd interface
# The keyring runs in the foreground of this session and is stopped with it.
xvfb-run -a dbus-run-session -- bash -c '
  gnome-keyring-daemon --foreground --unlock --components=secrets <<<"" >/dev/null 2>&1 &
  keyring=$!
  status=0
  npx vitest run -c vitest.system.config.ts --reporter=default --reporter=junit \
    --outputFile.junit="$1" || status=$?
  kill "$keyring" 2>/dev/null
  wait "$keyring" 2>/dev/null
  exit $status' bash "$report"
