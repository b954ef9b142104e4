#!/usr/bin/env bash
# The formats' property tests at high run counts: the fast-check tests of interface/todo and
# interface/notes/format once more, each property running until its time limit instead of the
# interface layer's quick count, with its run count and seed printed. Usage: properties.sh JUNIT_XML.
# $TARN_PROPERTY_MS bounds each property (default 3000 ms); $TARN_PROPERTY_SEED replays a seed
# (fixed under $CI).
set -euo pipefail
report=$(realpath -m "${1:?usage: properties.sh JUNIT_XML}")
cd "$(dirname "$0")/../../interface"
export TARN_PROPERTY_MS=${TARN_PROPERTY_MS:-3000}
# CI explores the same inputs on every run, so that a red build is the change's and not a new
# draw's; run by hand, each property takes a new seed and prints it.
if [ -n "${CI:-}" ] && [ -z "${TARN_PROPERTY_SEED:-}" ]; then export TARN_PROPERTY_SEED=20261215; fi
npx vitest run -c vitest.properties.config.ts --reporter=default --reporter=junit \
  --outputFile.junit="$report"
