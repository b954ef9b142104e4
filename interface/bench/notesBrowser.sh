#!/usr/bin/env bash
# The notes tab with 2,000 documents: pressing the tab to the stored list, a search to its
# results, and scrolling through every row, against the to-do list's first frame from the device
# copy. Not a test: run it by hand after a build of tarn and the devserver.
# Usage: interface/bench/notesBrowser.sh [BUILD_DIR (default build)] [RUNS (default 7)]
# $TARN_DEVSERVER overrides the devserver binary (default BUILD_DIR/devserver/outline-devserver).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
runs=${2:-7}
tarn=$build/host/tarn
devserver=${TARN_DEVSERVER:-$build/devserver/outline-devserver}
for file in "$tarn" "$devserver"; do
  [ -x "$file" ] || { echo "missing $file: build it first" >&2; exit 1; }
done

tmp=$(mktemp -d /tmp/tarn-notes-bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/data XDG_CACHE_HOME=$tmp/home/cache
export XDG_CONFIG_HOME=$tmp/home/config XDG_RUNTIME_DIR=$tmp/runtime
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset BROWSER
export TARN_DEVSERVER=$devserver

cd interface
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash -c '
  echo "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  exec node bench/run.mjs bench/notesBrowser.ts "$@"' bash "$runs" "$tarn" \
  2> >(grep -v -e "fd limit" -e "dbus-daemon" >&2) | grep -v "SpiRegistry"
