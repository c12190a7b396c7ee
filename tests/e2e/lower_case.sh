#!/usr/bin/env bash
# A program written in lower case (as some CAM posts write it) still runs as
# the dialect reads it, without moves, but the run, the report's check pass and
# the work fitting say so: one run-log line and one line on standard error,
# and the exit code stays what the job earned. The same program in capitals
# gets no such line.
#   lower_case.sh <milvex> <source dir>
set -u
milvex=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src"/samples/*.ctl "$src"/samples/*.mtl "$src"/samples/*.ttl "$src"/samples/*.atl "$src"/samples/milvex.ini "$work"/
cd "$work"
printf '%%\ng90 g00 x0 y0 z10.\ng01 z-1. f100\nx20. y20.\n%%\n' > lower.nc
tr 'a-z' 'A-Z' < lower.nc > upper.nc
note='大文字のアドレスを含むブロックがありません'
fail=0
# program, arguments, expected exit code, expected number of note lines
run() {
  local program=$1 args=$2 want_status=$3 want_notes=$4
  rm -f milvex.log
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
    timeout 60 "$milvex" -I milvex.ini $args "$program" > out.txt 2> err.txt
  local status=$?
  local on_stderr on_log
  on_stderr=$(grep -c "^milvex: $program - $note" err.txt)
  on_log=$(grep -c "$program - $note" milvex.log 2> /dev/null)
  if [ "$status" -ne "$want_status" ]; then
    echo "FAIL: milvex $args $program exited $status, not $want_status (124 = did not end)"
    cat err.txt
    fail=1
  fi
  if [ "$on_stderr" -ne "$want_notes" ] || [ "${on_log:-0}" -ne "$want_notes" ]; then
    echo "FAIL: milvex $args $program: $on_stderr note lines on stderr, ${on_log:-0} in the run log, not $want_notes"
    cat err.txt milvex.log
    fail=1
  fi
}
run lower.nc "-X6 -D(50,50,0,0,0,-5)" 0 1
run lower.nc "-X6 -V -D(50,50,0,0,0,-5)" 0 1
# Fitting the work to a program without moves fails the job, as before.
run lower.nc "-X6" 1 1
run upper.nc "-X6 -D(50,50,0,0,0,-5)" 0 0
run upper.nc "-X6 -V -D(50,50,0,0,0,-5)" 0 0
[ "$fail" -eq 0 ] && echo "the lower-case program was noted"
exit $fail
