#!/usr/bin/env bash
# An arbor file that the tool table names and that cannot be read, and a
# tool's own one that defines no arbor (an empty file), in the window
# (openbox on a virtual X display): one notice names the tool table's lines,
# the run log and standard error say them too, and once it is answered no
# second notice follows when the window becomes active again; the program then
# ends with 0 from its close. A picture of the notice is kept for a look.
set -uo pipefail
milvex=$1
src=$2
for tool in Xvfb openbox wmctrl xdotool xprop xwininfo import; do
  command -v "$tool" >/dev/null || { echo "$tool missing (scripts/setup installs it): arbor notice test skipped"; exit 0; }
done
. "$src/tests/e2e/lib/window_test.bash"
window_test_begin "arbor notice test" milvex-arbor-notice
cp "$src"/samples/{milvex.ini,atc.ttl,bt40.atl,hanuc.ctl,brask.mtl} .
english="$(dirname "$milvex")/english/milvex.mes"
[ -f "$english" ] && cp "$english" .
sed -i 's/^ATL .*/ATL nosuch.atl/' atc.ttl
sed -i 's/^\(MAGAZINE 02 .*\)$/\1\n ATL empty.atl/' atc.ttl
: > empty.atl
grep -q '^ATL nosuch.atl$' atc.ttl && grep -q '^ ATL empty.atl$' atc.ttl || fail "the tool table was not prepared"

. "$src/tests/e2e/lib/x_display.bash"
x_start_display 1280x1024
x_start_openbox
window_wait_tenths=600

env MILVEX_DEBUG_LOG="$work/debug.log" timeout 300 "$milvex" >out.txt 2>err.txt &
app_pid=$!
x_skip_if_windowless 60 'MILVEX2000' "program built without a display library: arbor notice test skipped"

notice=$(wait_window '^MILVEX2000$') || exit 1
import -window "$notice" notice.png 2>/dev/null
mkdir -p "${MILVEX_TEST_OUTPUT:-/tmp}" && cp notice.png "${MILVEX_TEST_OUTPUT:-/tmp}/milvex-arbor-notice.png" 2>/dev/null
grep -q 'atc\.ttl(4) ATL nosuch\.atl - The definition file could not be read' err.txt ||
  fail "standard error does not name the arbor file"
grep -q 'atc\.ttl(4) ATL nosuch\.atl - The definition file could not be read' milvex.log ||
  fail "the run log does not name the arbor file"
grep -Eq 'atc\.ttl\([0-9]+\) ATL empty\.atl - The ATL-file defines no arbor' err.txt ||
  fail "standard error does not name the arbor file without an arbor"
grep -Eq 'atc\.ttl\([0-9]+\) ATL empty\.atl - The ATL-file defines no arbor' milvex.log ||
  fail "the run log does not name the arbor file without an arbor"
xdotool windowfocus --sync "$notice" 2>/dev/null
xdotool key Return
within 30 no_window '^MILVEX2000$' || fail "the notice stayed open"
alive "the notice was answered"

# The main window becomes active again: the watcher runs, and says nothing more.
main=$(wait_window '^BRASK VMC-650 - ') || exit 1
wmctrl -i -a "$(printf '0x%x' "$main")"
if within 3 has_window '^MILVEX2000$'; then fail "a second notice came"; fi
[ "$(grep -c 'ATL nosuch\.atl' milvex.log)" -eq 1 ] || fail "the run log says it more than once"
[ "$(grep -c 'ATL empty\.atl' milvex.log)" -eq 1 ] || fail "the run log says the empty arbor file more than once"
close_window "$(printf '0x%x' "$main")"
echo "one notice of the arbor files, and the program closed with 0"
