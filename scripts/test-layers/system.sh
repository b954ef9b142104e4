#!/usr/bin/env bash
# Full-system tests: the real tarn under Xvfb, in a private D-Bus session with an unlocked
# gnome-keyring as its Secret Service, and a temporary home; driven through WebKitWebDriver,
# against the local Outline devserver with the companion backend next to it. Screenshots go to
# build/test-results/screenshots/.
# Usage: system.sh JUNIT_XML [VITEST_ARGS…], e.g. `system.sh out.xml todoList -t killed`.
# $TARN_BINARY overrides the tarn under test (default build/host/tarn), $TARN_DEVSERVER the
# devserver and $TARN_BACKEND the companion backend (default the ones built next to that tarn).
set -euo pipefail
report=$(realpath -m "$1")
shift
cd "$(dirname "$0")/../.."
export TARN_BINARY=${TARN_BINARY:-$PWD/build/host/tarn}
if [ ! -x "$TARN_BINARY" ]; then
  echo "[system] no tarn at $TARN_BINARY: build it first" >&2
  exit 1
fi
export TARN_DEVSERVER=${TARN_DEVSERVER:-$(realpath -m "$(dirname "$TARN_BINARY")/../devserver/outline-devserver")}
if [ ! -x "$TARN_DEVSERVER" ]; then
  echo "[system] no outline-devserver at $TARN_DEVSERVER: build it first" >&2
  exit 1
fi
export TARN_BACKEND=${TARN_BACKEND:-$(realpath -m "$(dirname "$TARN_BINARY")/../backend/tarn-backend")}
if [ ! -x "$TARN_BACKEND" ]; then
  echo "[system] no tarn-backend at $TARN_BACKEND: build it first" >&2
  exit 1
fi
export TARN_SCREENSHOTS=${TARN_SCREENSHOTS:-$PWD/build/test-results/screenshots}
rm -rf "$TARN_SCREENSHOTS/failed"  # evidence of an earlier run's failures

tmp=$(mktemp -d /tmp/tarn-system.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
export TARN_SYSTEM_TMP=$tmp
unset BROWSER
# The locales the app is started in, compiled here so the machine's own list does not matter.
export LOCPATH=$tmp/locale
mkdir -p "$LOCPATH"
for locale in en_US it_IT; do
  localedef -i "$locale" -f UTF-8 "$LOCPATH/$locale.UTF-8"
done

cd interface
# The keyring tests' session (temporary home, private D-Bus session, unlocked keyring), with a
# fresh X display inside it.
bash ../host/tests/run-with-secret-service.sh unlocked xvfb-run -a \
  npx vitest run -c vitest.system.config.ts --reporter=default --reporter=junit \
  --outputFile.junit="$report" "$@"
