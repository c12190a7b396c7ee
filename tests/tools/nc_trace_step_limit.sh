#!/bin/bash
# nc_trace reports a program that has not ended when the step limit is
# reached as an error (exit code 4 and a message on stderr), in the move trace
# (-m) and in the block listing, and succeeds on the same program when the
# limit is large enough.
#   nc_trace_step_limit.sh <nc_trace>
set -u
trace=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for i in $(seq 1 2000); do echo "G01 X$i. Y0. F100"; done > "$dir/long.nc"
fail=0
expect() {  # expect <want-rc> <message-or-empty> <args...>
  local want=$1 message=$2
  shift 2
  timeout 60 "$trace" "$@" > "$dir/out" 2> "$dir/err"
  local rc=$?
  if [ "$rc" -ne "$want" ]; then
    echo "FAIL: nc_trace $* exited $rc, expected $want"
    fail=1
  fi
  if [ -n "$message" ] && ! grep -q "$message" "$dir/err"; then
    echo "FAIL: nc_trace $*: no \"$message\" on stderr:"
    cat "$dir/err"
    fail=1
  fi
}
expect 4 "did not end within 1000 steps" -n 1000 -m "$dir/long.nc"
expect 4 "did not end within 1000 steps" -n 1000 "$dir/long.nc"
expect 0 "" -m "$dir/long.nc"
expect 0 "" "$dir/long.nc"
exit $fail
