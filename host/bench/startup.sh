#!/usr/bin/env bash
# Start-up benchmark of tarn against a bare WebKitGTK 4.1 window loading the same built interface:
# time from process start to "[page:Finished]" and total memory (PSS of the process and its
# WebKit processes, two seconds after the page loaded), several alternating runs each, medians,
# printed as ratios. Not a test: run it by hand after a build.
# Usage: host/bench/startup.sh [BUILD_DIR (default build)] [RUNS (default 7)]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
runs=${2:-7}
tarn=$build/host/tarn
bare=$build/host/bench/tarn_bench_bare_window
dist=$build/host/interface-dist
for file in "$tarn" "$bare"; do
  [ -x "$file" ] || { echo "missing $file: build the host first" >&2; exit 1; }
done

tmp=$(mktemp -d /tmp/tarn-bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/data XDG_CACHE_HOME=$tmp/home/cache
export XDG_CONFIG_HOME=$tmp/home/config XDG_RUNTIME_DIR=$tmp/runtime
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
  node host/bench/startup.mjs "$runs" "$tarn" "$bare" "$dist" 2> >(grep -v -e 'fd limit' -e 'dbus-daemon' >&2)
