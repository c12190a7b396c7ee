#!/usr/bin/env bash
# The real program, unattended with the sample definition files (look-ahead
# cutter compensation), ends on programs that end while compensation still
# holds moves: the run with work fitting (-X6) and the check pass of a report
# (-X6 -V) exit 0 with their run-log line.
#   unattended_comp_end.sh <milvex> <source dir>
set -u
milvex=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src"/samples/* "$work"/
cd "$work"
sed -i 's/^MEMORY D01=.*/MEMORY D01= 5.0,0.0/' hanuc.ctl
printf '%%\nG00 X0. Y0. Z0.\nG41 D1 G01 X10. F100\nX20.\nG00 Z30.\nM30\n' > last_z.nc
printf '%%\nG41\nG0Z10\nM30\n' > no_plane.nc
fail=0
for program in last_z.nc no_plane.nc; do
  for args in "-X6" "-X6 -V"; do
    rm -f milvex.log
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
      timeout 60 "$milvex" -I milvex.ini $args "$program" > out.txt 2> err.txt
    status=$?
    if [ "$status" -ne 0 ]; then
      echo "FAIL: milvex $args $program exited $status (124 = did not end)"
      cat err.txt
      fail=1
    elif ! grep -q "$program" milvex.log 2> /dev/null; then
      echo "FAIL: milvex $args $program wrote no run-log line"
      fail=1
    fi
  done
done
[ "$fail" -eq 0 ] && echo "every unattended run ended"
exit $fail
