#!/usr/bin/env bash
# Runs a benchmark module through bench/run.mjs in a desktop of its own: a temporary home, a
# private D-Bus session with an unlocked gnome-keyring as its Secret Service, and an X display.
# Usage (from interface/): bench/desktopSession.sh MODULE [ARGS…]
set -euo pipefail
tmp=$(mktemp -d /tmp/tarn-list-bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/data XDG_CACHE_HOME=$tmp/home/cache
export XDG_CONFIG_HOME=$tmp/home/config XDG_RUNTIME_DIR=$tmp/runtime
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset BROWSER

xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash -c '
  echo "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  exec node bench/run.mjs "$@"' bash "$@" \
  2> >(grep -v -e "fd limit" -e "dbus-daemon" >&2) | grep -v "SpiRegistry"
