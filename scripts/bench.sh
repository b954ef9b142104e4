#!/usr/bin/env bash
# Runs every benchmark of the project, each beside its baseline in the same run, and prints one
# table of ratios: each figure with its baseline, the ratio, its goal, and "missed" where the
# figure misses it. Not a test. Each benchmark prints its figures as "BENCH {json}" lines
# (interface/bench/benchLine.ts); the full output of each goes to build/bench/<name>.log.
# Usage: scripts/bench.sh [--quick] [BUILD_DIR (default build)]
#   --quick: fewer runs, shorter idle and load runs (minutes rather than most of an hour).
set -uo pipefail
cd "$(dirname "$0")/.."
quick=0
if [ "${1:-}" = --quick ]; then quick=1; shift; fi
build=$(realpath "${1:-build}")
logs=$build/bench
mkdir -p "$logs"
rm -f "$logs"/*.log

if [ "$quick" = 1 ]; then
  runs=3 keys=60 idle=60 sockets=2000 rounds=20 wrk_seconds=3 rounds_wrk=1
else
  runs=7 keys=200 idle=300 sockets=10000 rounds=50 wrk_seconds=10 rounds_wrk=3
fi

# Runs one benchmark; its output goes to its log, and a note to the terminal.
bench() {
  local name=$1; shift
  echo "[bench] $name…" >&2
  local started=$SECONDS
  if "$@" >"$logs/$name.log" 2>&1; then
    echo "[bench] $name took $((SECONDS - started)) s" >&2
  else
    echo "[bench] $name failed (exit $?), see $logs/$name.log" >&2
    echo "BENCH {\"bench\":\"$name\",\"what\":\"did not run to the end\",\"figure\":\"-\",\"baseline\":\"-\",\"ratio\":null,\"goal\":\"runs\",\"met\":false}" >>"$logs/$name.log"
  fi
}

bench formats-todo bash -c 'cd interface && npm run --silent bench:todo'
bench formats-notes bash -c 'cd interface && npm run --silent bench:notes'
bench merge bash -c 'cd interface && npm run --silent bench:merge'
bench start-and-memory bash host/bench/startup.sh "$build" "$runs"
bench first-list-frame bash interface/bench/listStartup.sh "$build" "$runs"
bench list-interactions bash interface/bench/listInteractions.sh "$build" "$runs"
bench notes-tab bash interface/bench/notesBrowser.sh "$build" "$runs"
bench note-editing bash interface/bench/noteEditing.sh "$build" "$runs" "$keys"
bench citizen bash interface/bench/idleCitizen.sh "$build" "$idle"
bench devserver env ROUNDS=$rounds_wrk bash devserver/bench/run.sh "$build/devserver/outline-devserver" "$wrk_seconds"
bench backend-sockets bash backend/bench/run.sh "$build" "$sockets" "$rounds"
bench uploads bash interface/bench/attachmentUpload.sh "$build" "$runs"

node scripts/bench-table.mjs "$logs"/*.log
