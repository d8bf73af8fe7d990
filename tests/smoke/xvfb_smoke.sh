#!/usr/bin/env bash
# Smoke test of the two programs as processes on a real (virtual) X server,
# to catch what Qt's offscreen platform hides: each program starts, its main
# window appears with its caption, a screenshot is taken, the window is
# closed as a window manager's close button would, and the program exits 0
# with its settings file written. HOME and the XDG folders point into the
# work folder. The viewer opens a file that jovdiag read out of jovsim; the
# device tool finds jovsim through JOV_SERIAL_PORTS.
#
#   xvfb_smoke.sh [--skip] --devicetool P --viewer P --jovsim P --jovdiag P
#                 --wm-close P --screens DIR --work DIR
# Exit codes: 0 passed, 1 failed, 77 skipped.
set -euo pipefail

skip=false
on_display=false
args=("$@")
while [ $# -gt 0 ]; do
  case $1 in
    --skip) skip=true; shift ;;
    --on-display) on_display=true; shift ;;
    --devicetool) devicetool=$2; shift 2 ;;
    --viewer) viewer=$2; shift 2 ;;
    --jovsim) jovsim=$2; shift 2 ;;
    --jovdiag) jovdiag=$2; shift 2 ;;
    --wm-close) wm_close=$2; shift 2 ;;
    --screens) screens=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

if $skip; then
  echo "SKIPPED: the X server smoke test runs in the normal build only (sanitizer build)"
  exit 77
fi
for tool in xvfb-run xdotool import; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is missing (bash scripts/install-deps.sh installs it)"
    exit 77
  fi
done

fail() {
  echo "FAILED: $*"
  exit 1
}

# Waits up to $1 seconds until the command after it succeeds.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}

if ! $on_display; then
  rm -rf "$work"
  mkdir -p "$work" "$screens"
  # Run the rest on a virtual X server of its own with a screen the device
  # tool's minimum size fits on.
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" --on-display "${args[@]}"
fi

trap cleanup EXIT
home=$work/home
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DOCUMENTS_DIR=$home/Documents XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DOCUMENTS_DIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
settings=$XDG_DOCUMENTS_DIR/JOV/settings

# The simulated logger; it ends when its input (the fifo) closes.
mkfifo "$work/jovsim.in"
"$jovsim" --sn 421337 --no-throttle <"$work/jovsim.in" >"$work/jovsim.ports" &
sim=$!
pids+=("$sim")
exec 3>"$work/jovsim.in"
wait_for 20 test -s "$work/jovsim.ports" || fail "jovsim printed no port"
port=$(head -n1 "$work/jovsim.ports")
echo "jovsim: $port"

# window_of CAPTION_REGEX: the visible window whose name matches.
window_of() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1
}
has_window() { [ -n "$(window_of "$1")" ]; }
# An exited child stays a zombie until it is waited for.
gone() { [ ! -e "/proc/$1" ] || [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" = Z ]; }

# wait_until_still QUIET LIMIT: until the screen has not changed for QUIET
# seconds, at most LIMIT seconds.
wait_until_still() {
  local quiet=$1 deadline=$((SECONDS + $2)) last="" since=$SECONDS now
  while [ $SECONDS -lt $deadline ]; do
    now=$(import -window root rgb:- 2>/dev/null | md5sum)
    if [ "$now" != "$last" ]; then
      last=$now
      since=$SECONDS
    elif [ $((SECONDS - since)) -ge "$quiet" ]; then
      return 0
    fi
    sleep 0.5
  done
  return 1
}

# check_program NAME CAPTION_REGEX SETTINGS_FILE QUIET_SECONDS COMMAND...:
# starts the program, waits for its window, photographs the screen, closes
# the window and checks the exit code and the settings file.
check_program() {
  local name=$1 caption=$2 settings_file=$3 settle=$4
  shift 4
  "$@" >"$work/$name.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  wait_for 60 has_window "$caption" || fail "$name: no window named /$caption/ (log: $work/$name.log)"
  local window
  window=$(window_of "$caption")
  echo "$name: window $window \"$(xdotool getwindowname "$window")\""
  # Lets the window finish what it shows (the device tool's first scan runs
  # a second after start and its tile follows): the screen has to stay the
  # same for $settle seconds. The screenshot is for people to look at.
  wait_until_still "$settle" 30 || echo "$name: the screen kept changing; photographed as it was"
  local shot=$screens/smoke_$name.png
  import -window root "$shot" || fail "$name: no screenshot"
  echo "$name: screenshot $shot"
  # What the program writes on its way out, not what it wrote at start.
  rm -f "$settings/$settings_file"
  "$wm_close" "$window" || fail "$name: could not ask the window to close"
  wait_for 60 gone "$pid" || fail "$name: still running 60 s after its window was asked to close"
  local code=0
  wait "$pid" || code=$?
  [ "$code" -eq 0 ] || fail "$name: exit code $code (log: $work/$name.log)"
  [ -s "$settings/$settings_file" ] || fail "$name: no $settings/$settings_file after closing"
  echo "$name: closed, exit code 0, $settings_file written"
}

# A data file for the viewer: the logger's record read out by jovdiag.
mkdir -p "$work/data"
"$jovdiag" op 12 --port "$port" --out "$work/data/smoke.j420" >"$work/jovdiag.json" ||
  fail "jovdiag could not read out jovsim (see $work/jovdiag.json)"

check_program viewer 'JOV420 Joltscope v.*\[smoke\.j420\]' settings.ini 2 "$viewer" "$work/data/smoke.j420"
check_program devicetool '^JOV420 Dashboard v' dashboard-settings.ini 3 env JOV_SERIAL_PORTS="$port" "$devicetool"

# A lock file that cannot be made (a symbolic link in its place) is no
# running instance: the device tool says so in a message box and exits 1.
mkdir -p "$work/run-broken"
chmod 700 "$work/run-broken"
ln -s "$work/nowhere" "$work/run-broken/JOVDashboard420.lock"
XDG_RUNTIME_DIR=$work/run-broken "$devicetool" >"$work/lock.log" 2>&1 &
lock_pid=$!
pids+=("$lock_pid")
wait_for 60 has_window '^JOV420 Dashboard$' || fail "lock: no message box (log: $work/lock.log)"
box=$(window_of '^JOV420 Dashboard$')
import -window root "$screens/smoke_lock_failure.png" || fail "lock: no screenshot"
echo "lock: message box $box, screenshot $screens/smoke_lock_failure.png"
"$wm_close" "$box" || fail "lock: could not close the message box"
wait_for 30 gone "$lock_pid" || fail "lock: still running after its message box closed"
code=0
wait "$lock_pid" || code=$?
[ "$code" -eq 1 ] || fail "lock: exit code $code instead of 1"
[ ! -e "$work/nowhere" ] || fail "lock: a file was created through the link"
echo "lock: refused with exit code 1"

exec 3>&-  # jovsim's input ends: it closes its pseudo-terminals and exits
wait_for 20 gone "$sim" || fail "jovsim did not end when its input closed"
echo "PASSED"
