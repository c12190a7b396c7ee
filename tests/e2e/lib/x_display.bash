# Shared by the window tests: a virtual X display, a window manager on it,
# waiting for a condition, a window's outer rectangle, windows looked up by
# name, the program's end watched, its main window closed, and the skip for a
# build without a display library. The sourcing test defines fail()
# (message, exit 1), keeps xvfb_pid and wm_pid for its cleanup and app_pid
# for the program it started (empty while none runs).

# Starts Xvfb with a screen of the size given ("1600x1000") on a free display
# and points DISPLAY at it; the program is to use X11 whatever the desktop is.
x_start_display() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>display.txt >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 300); do [ -s display.txt ] && break; sleep 0.1; done
  [ -s display.txt ] || fail "no X server"
  export DISPLAY=:$(cat display.txt)
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
}

# Starts a desktop program (the command after the check) in the background
# and waits, up to $1 tenths of a second, until the check ($2, a command)
# holds: a loaded machine (a full ctest run on few cores) can take that long
# to bring one up. One that ended on the way is started again, twice at
# most. started_pid is the last one started; the status says whether the
# check held.
x_start_until() {
  local tenths=$1 check=$2 tries
  shift 2
  for tries in 1 2 3; do
    "$@" >/dev/null 2>&1 &
    started_pid=$!
    for _ in $(seq "$tenths"); do
      "$check" && return 0
      kill -0 "$started_pid" 2>/dev/null || break
      sleep 0.1
    done
    "$check" && return 0
    kill -0 "$started_pid" 2>/dev/null && return 1
  done
  return 1
}

# Starts openbox (its settings in the test's folder) and waits, up to a
# minute, until it runs.
wm_running() { wmctrl -m >/dev/null 2>&1; }
x_start_openbox() {
  local ok=1
  x_start_until 600 wm_running env HOME="$work" openbox || ok=0
  wm_pid=$started_pid
  [ "$ok" = 1 ] || fail "the window manager did not start"
}

# Waits until the condition (a command) holds, at most $1 tenths of a second
# on a quiet machine; ten times that under load (a loaded ctest run or a
# sanitizer build is slow), since a condition that holds ends the wait at once.
within() {
  local n=$(($1 * 10))
  shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# The outer rectangle (frame included) of a window: "left top width height".
outer() {
  local x y w h l r t b
  x=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')
  w=$(xwininfo -id "$1" | sed -n 's/.*Width: *//p')
  h=$(xwininfo -id "$1" | sed -n 's/.*Height: *//p')
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# Fails when the program ended (no check while none was started); the
# message says where the test was ($1).
alive() { [ -z "$app_pid" ] || kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid"; fail "the program ended (exit code $?) at: $1"; }; }

# The id of the first visible window whose name matches the pattern (empty
# when none shows), and whether there is such a window or none.
found() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
has_window() { [ -n "$(found "$1")" ]; }
no_window() { [ -z "$(found "$1")" ]; }

# A build without a display library ends at once and writes
# "plat_backend_init headless" to its debug log (debug.log in the folder the
# test runs in). Waits ($1 as within takes it) for a visible window whose
# name matches the pattern $2 or for the program's end; when it ended and
# its log says so, prints the message $3 and ends the test as skipped (exit
# code 0).
shown_or_ended() { has_window "$1" || ! kill -0 "$app_pid" 2>/dev/null; }
x_skip_if_windowless() {
  within "$1" shown_or_ended "$2"
  if ! kill -0 "$app_pid" 2>/dev/null && grep -q '^plat_backend_init headless$' debug.log 2>/dev/null; then
    echo "$3"
    exit 0
  fi
}

# The id of the first visible window whose name matches the pattern, once
# there is one; the wait ends when the program ends (alive) or after
# window_wait_tenths tenths of a second (30 s unless set).
wait_window() {
  local id=""
  for _ in $(seq "${window_wait_tenths:-300}"); do
    id=$(found "$1")
    [ -n "$id" ] && break
    alive "waiting for a window named $1"
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window named $1"
  echo "$id"
}

# Closes the window $1 from the desktop, as its frame's close button does;
# the program must then end with exit code 0. The test starts the program
# under timeout, which bounds the wait.
close_window() {
  wmctrl -i -c "$1"
  wait "$app_pid" || fail "exit code $? after the close"
  app_pid=""
}
