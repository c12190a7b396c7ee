#!/usr/bin/env bash
# The cutting report of compensated programs that cancel with a G40 without
# plane motion, retract before the cancel block or lift and plunge in between
# is the same whether the controller reads ahead (the sample's PRE READ = 3,
# PRE READ = NEW) or not (no PRE READ line): the real program, unattended,
# under a timeout.
#   comp_pre_read.sh <milvex> <source dir>
set -u
milvex=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src"/samples/* "$work"/
cd "$work"
sed -i 's/^MEMORY D01=.*/MEMORY D01= 5.0,0.0/' hanuc.ctl
grep -q '^PRE READ = 3' hanuc.ctl || { echo "FAIL: the sample controller no longer reads ahead"; exit 1; }
cp hanuc.ctl sample.ctl
printf '%%\nG90 G54 G00 X0 Y0 Z10.\nT4 M06\nG01 Z0 F100\nG41 D1 G01 X10.\nX20.\nG00 Z50.\nG40 X0. Y0.\n'\
'G01 Z0\nG41 D1 X10.\nX20.\nG40\nG00 Z20.\nG01 Z0\nX30.\nX40. Y10.\n'\
'G42 D1 X50. Y0.\nX70.\nY-10.\nG00 Z50.\nG01 Z0.\nG40 X80.\nY-30.\nM30\n%%\n' > cancel.nc
fail=0
report() {
  rm -f cancel_verify.txt milvex.log
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
    timeout 60 "$milvex" -I milvex.ini -X6 -V "-D(120,80,0,-10,-60,-5)" cancel.nc > out.txt 2> err.txt
  local status=$?
  if [ "$status" -ne 0 ] || [ ! -s cancel_verify.txt ]; then
    echo "FAIL: $1: exit $status (124 = did not end), report $( [ -s cancel_verify.txt ] && echo written || echo missing)"
    cat err.txt
    fail=1
    return
  fi
  # The lengths, times, extents and codes; not the file names and dates.
  sed -n '/Path lengths/,/Work offsets/p' cancel_verify.txt > "$1.txt"
}
report read_ahead
sed 's/^PRE READ = .*/PRE READ = NEW/' sample.ctl > hanuc.ctl
report read_ahead_new
grep -v '^PRE READ' sample.ctl > hanuc.ctl
report plain
if [ "$fail" -eq 0 ]; then
  for variant in read_ahead read_ahead_new; do
    if ! diff -u plain.txt "$variant.txt"; then
      echo "FAIL: the report with $variant differs from the one without PRE READ"
      fail=1
    fi
  done
fi
[ "$fail" -eq 0 ] && echo "the reports agree"
exit $fail
