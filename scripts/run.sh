#!/usr/bin/env bash
# Installs what is missing, builds the programs, and runs the main job:
#
#   bash scripts/run.sh                 with a display: the device tool over a
#                                       simulated logger (jovsim); without one:
#                                       the same flow as a guided tour that saves
#                                       a screenshot of each step to build/screens
#   bash scripts/run.sh viewer FILE     the viewer on a data file
#   bash scripts/run.sh jovdiag ARGS    the diagnostic tool (JSON on stdout)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: bash scripts/run.sh [viewer FILE | jovdiag ARGS...]" >&2
  exit 2
}

build_programs() {
  bash scripts/install-deps.sh
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build -j "$(nproc)" --target jovPXN420 jov420_Joltscope jovsim jovtour jovdiag
}

# Every program lies in build/bin: the device tool finds the viewer beside it.
devicetool=build/bin/jovPXN420
viewer=build/bin/jov420_Joltscope

# The device tool over jovsim on this display; jovsim stops when the device
# tool ends, however it ends.
run_with_display() {
  local run_dir
  run_dir=$(mktemp -d)
  mkfifo "$run_dir/jovsim.in"
  ./build/bin/jovsim <"$run_dir/jovsim.in" >"$run_dir/jovsim.ports" &
  local sim=$!
  exec 3>"$run_dir/jovsim.in"
  # Closing its input ends jovsim; the signal covers a jovsim that hangs.
  trap 'exec 3>&-; kill '"$sim"' 2>/dev/null || true; wait '"$sim"' 2>/dev/null || true; rm -rf '"$run_dir" EXIT
  local waited=0
  until [ -s "$run_dir/jovsim.ports" ]; do
    [ $waited -lt 100 ] || { echo "jovsim did not start" >&2; exit 1; }
    sleep 0.1
    waited=$((waited + 1))
  done
  local port
  port=$(head -n1 "$run_dir/jovsim.ports")
  echo "simulated logger JOVSIM (SN 421337) on $port"
  echo "the device tool shows it as a tile after a second: select it, read its record (files view: open"
  echo "the file in the viewer), or set up and start a new mission"
  JOV_SERIAL_PORTS="$port${JOV_SERIAL_PORTS:+:$JOV_SERIAL_PORTS}" "$devicetool"
}

# The same flow without a display: a scripted tour on a virtual X server, or
# on Qt's offscreen platform when there is none.
run_tour() {
  local tour=(./build/bin/jovtour --screens build/screens --home build/tour-home)
  if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "${tour[@]}"
  else
    QT_QPA_PLATFORM=offscreen "${tour[@]}"
  fi
}

case ${1:-} in
  viewer)
    [ $# -eq 2 ] || usage
    build_programs
    exec "$viewer" "$2"
    ;;
  jovdiag)
    shift
    build_programs
    exec ./build/bin/jovdiag "$@"
    ;;
  "")
    build_programs
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
      run_with_display
    else
      run_tour
    fi
    ;;
  *)
    usage
    ;;
esac
