#!/usr/bin/env bash
# Fuzzing, briefly: every libFuzzer target (fuzz/) built with clang in build-fuzz/ and run for a
# few seconds over its committed corpus, regression inputs included. One JUnit case per target.
# Usage: fuzz.sh JUNIT_XML. Longer runs by hand: scripts/fuzz.sh --seconds N [TARGET…].
set -uo pipefail
report=$(realpath -m "$1")
cd "$(dirname "$0")/../.."
runs=$(mktemp)
trap 'rm -f "$runs"' EXIT
build_log=$(mktemp)
status=0
bash scripts/fuzz.sh --seconds "${TARN_FUZZ_SECONDS:-8}" --report "$runs" >"$build_log" 2>&1 || status=$?
grep '^\[fuzz\]' "$build_log" || tail -n 40 "$build_log"
node - "$report" "$runs" "$build_log" "$status" <<'JS'
const fs = require('fs');
const [report, runs, buildLog, status] = process.argv.slice(2);
const cdata = (text) => `<![CDATA[${text.slice(-20000).replace(/]]>/g, ']]]]><![CDATA[>')}]]>`;
const rows = fs.readFileSync(runs, 'utf8').split('\n').filter(Boolean).map((l) => l.split('\t'));
let cases = rows.map(([target, code, seconds, log]) => {
  const failure = code === '0' ? '' : `<failure message="exit status ${code}">${cdata(fs.readFileSync(log, 'utf8'))}</failure>`;
  return `<testcase classname="fuzz" name="${target}" time="${seconds}">${failure}</testcase>`;
});
// The build itself failed: no target ran.
if (rows.length === 0) {
  cases = [`<testcase classname="fuzz" name="build"><failure message="exit status ${status}">${cdata(fs.readFileSync(buildLog, 'utf8'))}</failure></testcase>`];
}
const failures = cases.filter((c) => c.includes('<failure')).length;
fs.writeFileSync(report, `<testsuite name="fuzz" tests="${cases.length}" failures="${failures}">${cases.join('')}</testsuite>\n`);
JS
rm -f "$build_log"
