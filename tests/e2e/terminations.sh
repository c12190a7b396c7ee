#!/usr/bin/env bash
# Programs that once ran for ever end in the real program, each run under a
# timeout: a point-list block that cancels compensation while the look-ahead
# holds lines, and moves to huge coordinates (straight, rapid, arcs, also on
# a rotated plane, deep).
# Every form of the table (the check pass of a report, the optimised run, the
# run on a box work, the fast engine) ends with its exit code, the program's
# line in the run log (the check pass of a report writes none) and its output
# file written. A coordinate beyond the controller's digits is an NC alarm
# of the program: the check pass of a report and the selection of a fitted
# work stop at it (their line in the run log; the report holds the program up
# to there, no work is fitted), and an optimised run that it stops writes no
# optimised program and ends with 1.
#   terminations.sh <milvex> <source dir>
set -uo pipefail
milvex=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src"/samples/* "$work"/
cd "$work"
# The look-ahead controller of the report: FANUC, decimal points, no start
# code, PRE READ 3, radius D01 5 mm.
cp hanuc.ctl look.ctl
sed -i -e 's/^EOR = .*/EOR = /' -e 's/^MEMORY D01=.*/MEMORY D01= 5.0,0.0/' -e 's/^PRE READ = .*/PRE READ = 3/' look.ctl
printf 'G90 G00 X0. Y0. Z0.\nG41 D1 G01 X10. F100\nX20.\nG40 G06.2 P4 K0. X20. Y0. R1.\nK0. X30. Y10. R1.\nK0. X40. Y10. R1.\nK0. X50. Y0. R1.\nK1.\nK1.\nK1.\nK1.\nM30\n' > curve.nc
# The huge coordinates, below the top of the work.
huge() { printf '%%\nG00 X10. Y10. Z5.\nG01 Z-1. F300.\n%s\nM30\n%%\n' "$1" > "$2"; }
huge 'G00X99999999999999999999' g00.nc
huge 'G01X99999999999999999999' g01.nc
huge 'G01X-99999999999999999999.Y99999999999999999999.' g01xy.nc
huge 'G01Z-999999999999999999F80' deep.nc
huge 'G02X99999999999999999999R99999999999999999999' arc.nc
printf '%%\nG00 X0. Y0. Z5.\nG01 Z-1. F300.\nG68X0Y0R45.\nG02X20000000000000000.Y0.I10000000000000000.J0.\nM30\n%%\n' > rotated.nc
huge 'G01X99999999999999999999
G00Z5.
X-99999999999999999999
G01Z-2.
X20.' back.nc

fail=0
# name ; seconds ; exit code ; run-log line (1 yes, 0 none) ; output file ("-" none) ; arguments
cases=$(cat <<'TABLE'
curve-v6   ;60 ;0 ;0 ;curve_verify.txt ;-V6 -C look.ctl curve.nc
curve-x7   ;60 ;0 ;1 ;curve.ONC        ;-X7 -C look.ctl curve.nc
curve-x6   ;60 ;0 ;1 ;o.dmf            ;-X6 -C look.ctl curve.nc -O o.dmf
g00-x6     ;60 ;0 ;1 ;o.dmf            ;-X6 -D(100,80,0,0,0,-20) g00.nc -O o.dmf
g01-x6     ;60 ;0 ;1 ;o.dmf            ;-X6 -D(100,80,0,0,0,-20) g01.nc -O o.dmf
g01-fit    ;60 ;0 ;1 ;-                ;-X6 g01.nc -O o.dmf
g01-fast   ;60 ;0 ;1 ;o.dmf            ;-X6f -D(100,80,0,0,0,-20) g01.nc -O o.dmf
g01-x7     ;60 ;1 ;1 ;-                ;-X7 -D(100,80,0,0,0,-20) g01.nc
g01-v6     ;60 ;0 ;1 ;-                ;-V6 g01.nc
g01xy-x6   ;60 ;0 ;1 ;o.dmf            ;-X6 -D(100,80,0,0,0,-20) g01xy.nc -O o.dmf
deep-x6    ;60 ;0 ;1 ;o.dmf            ;-X6 -D(100,80,0,0,0,-20) deep.nc -O o.dmf
deep-fast  ;60 ;0 ;1 ;o.dmf            ;-X6f -D(100,80,0,0,0,-20) deep.nc -O o.dmf
arc-x6     ;60 ;0 ;1 ;o.dmf            ;-X6 -D(100,80,0,0,0,-20) arc.nc -O o.dmf
arc-fast   ;60 ;0 ;1 ;o.dmf            ;-X6f -D(100,80,0,0,0,-20) arc.nc -O o.dmf
rot-x6     ;60 ;0 ;1 ;o.dmf            ;-X6 -D(100,80,0,0,0,-20) rotated.nc -O o.dmf
back-x6    ;60 ;0 ;1 ;o.dmf            ;-X6 -D(100,80,0,0,0,-20) back.nc -O o.dmf
back-x7    ;60 ;1 ;1 ;-                ;-X7 -D(100,80,0,0,0,-20) back.nc
TABLE
)
while IFS=';' read -r name seconds want logged output args; do
  name=$(echo "$name" | xargs)
  seconds=$(echo "$seconds" | xargs)
  want=$(echo "$want" | xargs)
  logged=$(echo "$logged" | xargs)
  output=$(echo "$output" | xargs)
  program=$(echo "$args" | grep -o '[a-z0-9]*\.nc' | head -1)
  rm -f milvex.log o.dmf ./*.ONC ./*_verify.txt
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
    timeout "$seconds" "$milvex" -I milvex.ini $args > out.txt 2> err.txt
  status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAIL $name: milvex $args exited $status, expected $want (124 = did not end within $seconds s)"
    cat err.txt
    fail=1
    continue
  fi
  if [ "$logged" = 1 ] && ! grep -q "$program" milvex.log 2> /dev/null; then
    echo "FAIL $name: no run-log line for $program"
    fail=1
  fi
  if [ "$output" != "-" ] && [ ! -s "$output" ]; then
    echo "FAIL $name: $output was not written"
    fail=1
  fi
done <<< "$cases"
[ "$fail" -eq 0 ] && echo "every run ended"
exit $fail
