#!/bin/sh
# A web browser for machines without one, used as $BROWSER by the full-system tests: opens the
# sign-in address it is given on the local Outline devserver, chooses the account
# $TARN_CONSENT_USER (an e-mail, default ada@example.com) on the consent page and allows access,
# then follows the redirect to the app's loopback listener. A devserver started with
# --auto-approve redirects at once and the consent step is skipped.
# Optional: $TARN_BROWSER_LOG names a file that gets every address opened, one per line.
set -eu
url=$1
user=${TARN_CONSENT_USER:-ada@example.com}
[ -z "${TARN_BROWSER_LOG:-}" ] || printf '%s\n' "$url" >>"$TARN_BROWSER_LOG"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
location() { sed -n 's/^[Ll]ocation: *\([^[:space:]]*\).*/\1/p' "$work/headers"; }

curl -sS -D "$work/headers" -o "$work/page" "$url"
next=$(location)
if [ -z "$next" ]; then
  request_id=$(sed -n 's/.*name="request_id" value="\([^"]*\)".*/\1/p' "$work/page")
  user_id=$(grep -F "&lt;$user&gt;" "$work/page" | sed -n 's/.*name="user_id" value="\([^"]*\)".*/\1/p')
  if [ -z "$request_id" ] || [ -z "$user_id" ]; then
    echo "consentBrowser: no consent form for $user at $url" >&2
    exit 1
  fi
  origin=$(printf '%s' "$url" | sed 's|^\(https\{0,1\}://[^/]*\).*|\1|')
  curl -sS -D "$work/headers" -o /dev/null "$origin/oauth/authorize" \
    --data-urlencode "request_id=$request_id" --data-urlencode "user_id=$user_id" \
    --data-urlencode decision=allow
  next=$(location)
fi
if [ -z "$next" ]; then
  echo "consentBrowser: the server did not redirect back" >&2
  exit 1
fi

# The app opens its listener right after asking for the browser, so the first try may be early.
tries=0
until curl -sS -o /dev/null "$next" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -ge 50 ]; then
    echo "consentBrowser: nothing listens at $next" >&2
    exit 1
  fi
  sleep 0.2
done
