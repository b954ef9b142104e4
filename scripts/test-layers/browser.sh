#!/usr/bin/env bash
# Real-browser tests of the built interface in Debian's Chromium. Usage: browser.sh REPORT.xml
# Builds the bundle, then runs Playwright, which writes its JUnit report to REPORT.xml.
set -euo pipefail
report=$(realpath -m "${1:?usage: browser.sh REPORT.xml}")
cd "$(dirname "$0")/../../interface"
# The sign-in tests run against the local Outline-compatible server; build it when it is missing.
export TARN_DEVSERVER=${TARN_DEVSERVER:-$(realpath -m ../build/devserver/outline-devserver)}
if [ ! -x "$TARN_DEVSERVER" ]; then
  (cd .. && cmake -S . -B build -G Ninja >/dev/null && cmake --build build --target outline-devserver)
fi
npx vite build --logLevel warn
PLAYWRIGHT_JUNIT_OUTPUT_FILE="$report" npx playwright test
