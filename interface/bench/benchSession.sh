# Sourced from the repository root by the benchmarks that start tarn: a temporary home with its
# XDG directories, removed on exit, and no $BROWSER. Then `use_build DIR [FILE…]` picks the build
# to measure and `run_in_session MODULE ARGS…` runs a bench module under Xvfb in a D-Bus session
# with an unlocked keyring, from interface/.
tmp=$(mktemp -d /tmp/tarn-bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/data XDG_CACHE_HOME=$tmp/home/cache
export XDG_CONFIG_HOME=$tmp/home/config XDG_RUNTIME_DIR=$tmp/runtime
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset BROWSER

run_in_session() {
  (
    cd interface
    xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash -c '
      echo "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
      exec node bench/run.mjs "$@"' bash "$@" \
      2> >(grep -v -e "fd limit" -e "dbus-daemon" >&2) | grep -v "SpiRegistry"
  )
}

# Sets $build (DIR made absolute) and $tarn, exports $TARN_DEVSERVER (default
# DIR/devserver/outline-devserver), and stops unless they and each FILE (a path inside DIR) are
# built.
use_build() {
  build=$(realpath "$1")
  shift
  tarn=$build/host/tarn
  export TARN_DEVSERVER=${TARN_DEVSERVER:-$build/devserver/outline-devserver}
  local file
  for file in "$tarn" "$TARN_DEVSERVER" "${@/#/$build/}"; do
    [ -x "$file" ] || { echo "missing $file: build it first" >&2; exit 1; }
  done
}
