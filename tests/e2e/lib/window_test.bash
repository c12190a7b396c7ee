# The start of a window test that runs the program on its own virtual X
# display under a window manager: a scratch folder ($work, the current
# folder from now on), the folder for its pictures ($shots:
# $MILVEX_TEST_OUTPUT/$2 when set), the cleanup at exit (the program, the
# window manager and the display it started, then the folder) and fail(),
# which names the test ($1), shows the end of the program's standard error
# and ends the test.
window_test_begin() {
  test_what=$1
  work=$(mktemp -d)
  if [ -n "${MILVEX_TEST_OUTPUT:-}" ]; then shots=$MILVEX_TEST_OUTPUT/$2; else shots=$work/shots; fi
  mkdir -p "$shots"
  xvfb_pid=""
  wm_pid=""
  app_pid=""
  trap window_test_cleanup EXIT
  cd "$work" || exit 1
}
window_test_cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
fail() {
  {
    echo "$test_what failed: $*"
    [ -f "$work/err.txt" ] && tail -20 "$work/err.txt"
  } >&2
  exit 1
}
