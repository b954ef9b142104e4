#!/usr/bin/env bash
# Cold start to the to-do list shown from the device copy, against a bare WebKitGTK window that
# loads the same built interface (host/bench/bare_window.cpp). Not a test: run it by hand after a
# build of tarn, its bare-window baseline and the devserver.
# Usage: interface/bench/listStartup.sh [BUILD_DIR (default build)] [RUNS (default 7)]
# $TARN_DEVSERVER overrides the devserver binary (default BUILD_DIR/devserver/outline-devserver).
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=benchSession.sh
source interface/bench/benchSession.sh
use_build "${1:-build}" host/bench/tarn_bench_bare_window
runs=${2:-7}
bare=$build/host/bench/tarn_bench_bare_window
dist=$build/host/interface-dist
run_in_session bench/listStartup.ts "$runs" "$tarn" "$bare" "$dist"
