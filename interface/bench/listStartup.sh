#!/usr/bin/env bash
# Cold start to the to-do list shown from the device copy, against a bare WebKitGTK window that
# loads the same built interface (host/bench/bare_window.cpp). Not a test: run it by hand after a
# build of tarn, its bare-window baseline and the devserver.
# Usage: interface/bench/listStartup.sh [BUILD_DIR (default build)] [RUNS (default 7)]
# $TARN_DEVSERVER overrides the devserver binary (default BUILD_DIR/devserver/outline-devserver).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
runs=${2:-7}
tarn=$build/host/tarn
bare=$build/host/bench/tarn_bench_bare_window
dist=$build/host/interface-dist
devserver=${TARN_DEVSERVER:-$build/devserver/outline-devserver}
for file in "$tarn" "$bare" "$devserver"; do
  [ -x "$file" ] || { echo "missing $file: build it first" >&2; exit 1; }
done

export TARN_DEVSERVER=$devserver
# shellcheck source=benchSession.sh
source interface/bench/benchSession.sh
run_in_session bench/listStartup.ts "$runs" "$tarn" "$bare" "$dist"
