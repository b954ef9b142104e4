#!/usr/bin/env bash
# Real-browser tests of the built interface in Debian's Chromium. Usage: browser.sh REPORT.xml
# Builds the bundle, then runs Playwright, which writes its JUnit report to REPORT.xml.
set -euo pipefail
report=$(realpath -m "${1:?usage: browser.sh REPORT.xml}")
cd "$(dirname "$0")/../../interface"
npx vite build --logLevel warn
PLAYWRIGHT_JUNIT_OUTPUT_FILE="$report" npx playwright test
