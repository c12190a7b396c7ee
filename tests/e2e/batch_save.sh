#!/usr/bin/env bash
# The built program machines the box sample unattended from its command line
# and saves the machined work as a model file: into a work box given on the
# command line, into a work fitted to the program, and into the saved work
# loaded again. The written files have the model-file header and exactly the
# size their header promises; the run log has one line per batch. A missing
# work or NC file ends the batch with its run-log line and writes nothing.
set -euo pipefail
. "$2/tests/e2e/lib/cli_test.bash"
cli_test_begin "$@"
# run [-e code] args...: the program ends with that exit code (default 0).
run() {
  local want=0 status=0
  if [ "$1" = -e ]; then want=$2; shift 2; fi
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 300 "$milvex" "$@" >out.txt 2>err.txt || status=$?
  [ "$status" -eq "$want" ] || { echo "exit code $status for $*"; cat err.txt; exit 1; }
}
# int32 at a byte offset of a file.
int_at() { od -An -t d4 -j "$2" -N 4 "$1" | tr -d ' '; }
check_model() {
  local f=$1
  [ -s "$f" ] || { echo "$f not written"; exit 1; }
  [ "$(head -c 6 "$f")" = "MILVEX" ] || { echo "$f: no model-file name"; exit 1; }
  local nx ny layers per size
  nx=$(int_at "$f" 112); ny=$(int_at "$f" 116); layers=$(int_at "$f" 148)
  case $layers in 0) per=4 ;; 1) per=5 ;; *) per=9 ;; esac
  [ "$(int_at "$f" 152)" = 0 ] || { echo "$f: a machined work is no untouched block"; exit 1; }
  size=$(stat -c %s "$f")
  [ "$size" -eq $((156 + nx * ny * per + 12)) ] || { echo "$f: size $size for $nx x $ny nodes"; exit 1; }
  echo "$f: $nx x $ny nodes, $size bytes"
}
log_lines() { [ -f milvex.log ] && wc -l < milvex.log || echo 0; }

# 1. A work box 100 x 80 x 30 with its top at Z0.
run -X6 "-D(100,80,0,0,0,-30)" box_sample.nc -O box.dmf
check_model box.dmf
[ "$(int_at box.dmf 112)" -gt 2 ] || { echo "box.dmf: too few nodes"; exit 1; }
[ "$(log_lines)" -eq 1 ] && grep -q 'box_sample\.nc$' milvex.log || { echo "run log:"; cat milvex.log; exit 1; }

# 2. A work fitted to the program (no work named), the "/" switch form.
run /X6 box_sample.nc /O fitted
check_model fitted.DMF

# 3. The saved work loaded again and machined once more: same grid, same size.
run -X6 -D box box_sample.nc -O again.dmf
check_model again.dmf
[ "$(stat -c %s again.dmf)" -eq "$(stat -c %s box.dmf)" ] || { echo "the reloaded work changed its grid"; exit 1; }

# 4. Missing files end the batch with their run-log line, no output and the
# exit code of a job that could not be done.
run -e 1 -X6 -D nothere box_sample.nc -O none.dmf
grep -q 'nothere\.DMF - ' milvex.log || { echo "no line for the missing work"; cat milvex.log; exit 1; }
run -e 1 -X6 missing.nc -O none.dmf
grep -q 'missing\.nc - ' milvex.log || { echo "no line for the missing program"; cat milvex.log; exit 1; }
[ ! -e none.dmf ] || { echo "a failed batch wrote its output"; exit 1; }

# 5. A malformed switch refuses the batch: nothing runs as asked without it.
run -e 1 -X6 "-P(0.5)" "-D(10,10,0,0,0,-5)" box_sample.nc -O none.dmf
grep -q -- '-P(0.5) - ' err.txt || { echo "no message for the malformed switch"; cat err.txt; exit 1; }
[ ! -e none.dmf ] || { echo "a refused batch wrote its output"; exit 1; }
echo "unattended batches saved their works"
