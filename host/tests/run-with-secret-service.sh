#!/usr/bin/env bash
# Runs a test program in a private D-Bus session, with a temporary home, and a Secret Service
# in the state MODE asks for:
#   unlocked  gnome-keyring-daemon with an unlocked login keyring
#   locked    gnome-keyring-daemon started without unlocking anything
#   absent    no Secret Service at all (the bus cannot start one either)
# Usage: run-with-secret-service.sh MODE PROGRAM [ARGS...]
set -euo pipefail
mode=$1
export TARN_SECRET_SERVICE=$mode
shift

home=$(mktemp -d /tmp/tarn-keyring-test.XXXXXX)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/runtime
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

# Starts gnome-keyring-daemon in the foreground (stdin: the login password, when unlocking),
# waits until it owns the Secret Service name, runs the program, then stops the daemon, which
# would otherwise outlive the session.
with_keyring='
  gnome-keyring-daemon --foreground --components=secrets $1 <<<"" >/dev/null 2>&1 &
  keyring=$!
  shift
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q true && break
    sleep 0.05
  done
  status=0
  "$@" || status=$?
  kill "$keyring" 2>/dev/null
  wait "$keyring" 2>/dev/null
  exit $status'

case $mode in
  unlocked) keyring_flags=--unlock ;;
  locked) keyring_flags= ;;
  absent)
    # A session bus that knows no services to start on demand.
    cat >"$home/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$home</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    exec dbus-run-session --config-file="$home/bus.conf" -- "$@"
    ;;
  *) echo "unknown mode: $mode" >&2; exit 2 ;;
esac
dbus-run-session -- bash -c "$with_keyring" bash "$keyring_flags" "$@"
