#!/usr/bin/env bash
# Uploading a 10 MB file from the page through the host against curl -F of the same file, in the
# same run against the same devserver: time, and the page's and the host's memory growth. Not a
# test: run it by hand after a build of tarn and the devserver.
# Usage: interface/bench/attachmentUpload.sh [BUILD_DIR (default build)] [RUNS (default 7)]
# $TARN_DEVSERVER overrides the devserver binary (default BUILD_DIR/devserver/outline-devserver).
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=benchSession.sh
source interface/bench/benchSession.sh
use_build "${1:-build}"
runs=${2:-7}
run_in_session bench/attachmentUpload.ts "$runs" "$tarn"
