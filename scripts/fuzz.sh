#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang in a build directory of their own and runs each one for
# a while over its committed corpus, fuzz/corpus/<target>/. New inputs a run finds go to a scratch
# corpus (or, with --keep, are merged into the committed one); a crash, a hang or a leak leaves its
# input in build-fuzz/findings/<target>/ and fails the run. Replay one input with
#   build-fuzz/fuzz/fuzz_<target> FILE
# and, once it is fixed, commit it to fuzz/corpus/<target>/ as regression-<what>.
#
# Usage: scripts/fuzz.sh [--seconds N] [--keep] [--report FILE] [TARGET…]
#   scripts/fuzz.sh                                  every target for 8 s (what CI runs)
#   scripts/fuzz.sh --seconds 1800 --keep devserver_request   a longer run by hand
# $TARN_FUZZ_BUILD overrides the build directory (default build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${TARN_FUZZ_BUILD:-$ROOT/build-fuzz}
seconds=8
keep=0
report=""
targets=()
while (($#)); do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --report) report=$2; shift 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if ((${#targets[@]} == 0)); then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DTARN_FUZZ=ON -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
fi
cmake --build "$BUILD" --target "${targets[@]/#/fuzz_}"

[ -n "$report" ] && : >"$report"
failed=0
for target in "${targets[@]}"; do
  corpus=$ROOT/fuzz/corpus/$target
  findings=$BUILD/findings/$target
  scratch=$(mktemp -d)
  mkdir -p "$findings"
  log=$BUILD/findings/$target.log
  started=$SECONDS
  status=0
  # New inputs go to the scratch directory, the first one named; the committed corpus is only read.
  "$BUILD/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$scratch" "$corpus" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" = 0 ]; then
    echo "[fuzz] $target: ${runs:-?} runs in $((SECONDS - started)) s, nothing found"
  else
    failed=1
    echo "[fuzz] $target: FAILED (status $status); input and log in $findings/"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|check failed|artifact_prefix|Test unit written)' "$log" | head -n 8 || true
  fi
  if [ "$keep" = 1 ] && [ -n "$(ls -A "$scratch")" ]; then
    "$BUILD/fuzz/fuzz_$target" -merge=1 "$corpus" "$scratch" >>"$log" 2>&1
    echo "[fuzz] $target: new inputs merged into fuzz/corpus/$target/"
  fi
  rm -rf "$scratch"
  [ -n "$report" ] && printf '%s\t%s\t%s\t%s\n' "$target" "$status" "$((SECONDS - started))" "$log" >>"$report"
done
exit "$failed"
