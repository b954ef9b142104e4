#!/usr/bin/env bash
# Installs, builds and runs every test layer; ends with one "N passed, N failed" line.
# Every layer runs even when an earlier one fails, so one run shows everything that is broken.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
RESULTS=$ROOT/build/test-results
LAYERS=()

bash scripts/setup.sh || exit 1
[ -f .env ] || cp .env.example .env
rm -rf "$RESULTS" && mkdir -p "$RESULTS"

# Runs one layer; the command must leave $RESULTS/<name>.xml (JUnit) behind.
layer() {
  local name=$1; shift
  LAYERS+=("$name")
  echo "=== $name"
  local started=$SECONDS
  "$@" || echo "[$name] exited with status $?"
  echo "=== $name took $((SECONDS - started)) s"
}

# A check with no report of its own (build, lint) becomes one JUnit case.
check() {
  local name=$1; shift
  local log="$RESULTS/$name.log" status=0
  "$@" >"$log" 2>&1 || status=$?
  node -e '
    const [name, status, log] = process.argv.slice(1);
    const text = require("fs").readFileSync(log, "utf8").slice(-20000).replace(/]]>/g, "]]]]><![CDATA[>");
    const failure = status === "0" ? "" : `<failure message="exit status ${status}"><![CDATA[${text}]]></failure>`;
    require("fs").writeFileSync(process.argv[4], `<testsuite name="${name}"><testcase name="${name}">${failure}</testcase></testsuite>`);
  ' "$name" "$status" "$log" "$RESULTS/$name.xml"
  [ "$status" = 0 ] || { echo "[$name] failed:"; tail -n 40 "$log"; }
}

layer build check build bash -c 'cmake -S . -B build -G Ninja && cmake --build build'
layer lint check lint bash -c 'cd interface && npx tsc --noEmit -p tsconfig.json && npx eslint . && npx prettier --check .'
layer cpp bash -c "cd build && ctest --output-on-failure --output-junit '$RESULTS/cpp.xml' -j2 --timeout 300"
layer interface bash -c "cd interface && npx vitest run --reporter=default --reporter=junit --outputFile.junit='$RESULTS/interface.xml'"
for runner in scripts/test-layers/*.sh; do
  [ -e "$runner" ] || continue
  name=$(basename "$runner" .sh)
  layer "$name" bash "$runner" "$RESULTS/$name.xml"
done

node scripts/summarize-tests.mjs "$RESULTS" "${LAYERS[@]}"
