#!/usr/bin/env bash
# The abort key in an unattended run that shows its window (-X5), on a real X
# display under a window manager: the run ends with -1 (255 to the shell),
# standard error and the run log say it was aborted and that the work was not
# saved, and the work that -O names is not written (an earlier file of that
# name stays as it was): a partly cut work is no result of the program.
#   abort_key.sh <milvex> <source dir>
set -uo pipefail
milvex=$1
src=$2
for tool in Xvfb openbox wmctrl xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool missing (scripts/setup installs it): abort-key test skipped"; exit 0; }
done
. "$src/tests/e2e/lib/window_test.bash"
window_test_begin "abort-key test" milvex-abort-key
cp "$src"/samples/* .
english="$(dirname "$milvex")/english/milvex.mes"
[ -f "$english" ] && cp "$english" .
# A long raster: the run is still going when the key comes.
{
  printf '%%\nG90 G00 X0. Y0. Z5.\nG01 Z-1. F300.\n'
  for i in $(seq 0 199999); do
    y=$(( (i % 800) / 10 )).$(( i % 10 ))
    if [ $((i % 2)) -eq 0 ]; then echo "X100. Y$y"; else echo "X0. Y$y"; fi
  done
  printf 'M30\n%%\n'
} > long.nc
echo earlier > o.dmf

. "$src/tests/e2e/lib/x_display.bash"
x_start_display 1600x1000
x_start_openbox

env MILVEX_DEBUG_LOG="$work/debug.log" timeout 300 "$milvex" -X5 "-D(100,80,0,0,0,-20)" long.nc -O o.dmf \
  >out.txt 2>err.txt &
app_pid=$!
x_skip_if_windowless 300 'long\.nc' "skip: this program has no window to take the key"
window_wait_tenths=600
main=$(wait_window 'long\.nc')
# The key goes to the main window in front and is held, as a hand holds it,
# until the run has ended: the run reads the key's state as it goes, and a
# tap that comes and goes between two of its looks is not seen.
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
for _ in $(seq 120); do
  timeout 20 xdotool windowactivate --sync "$main" >/dev/null 2>&1
  xdotool keydown --window "$main" Escape >/dev/null 2>&1
  within 5 ended
  xdotool keyup --window "$main" Escape >/dev/null 2>&1
  ended && break
done
ended || fail "the run did not end on the abort key"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 255 ] || fail "exit code $status, expected 255"
grep -q 'long\.nc - The run was aborted with the abort key; the work was not saved\.' err.txt ||
  fail "standard error does not say the run was aborted"
grep -q 'long\.nc - The run was aborted with the abort key; the work was not saved\.' milvex.log ||
  fail "the run log does not say the run was aborted"
[ "$(cat o.dmf)" = earlier ] || fail "the aborted run's work was saved"
ls ./*.tmp[0-9]* >/dev/null 2>&1 && fail "temporaries left behind"
echo "the abort key ended the run and nothing was saved"
