#!/usr/bin/env bash
# Coordinates far beyond the work, unattended and with cutting data on
# ([Optimize] CUT-DATA=YES): a coordinate with more integer digits than the
# controller's word (99999.999 mm at 1/1000 mm) is refused with an NC alarm
# at its line, in the optimised run, the verification and the report's check
# pass alike; a move that stays in range but goes far from the work (a
# straight move, a point-list curve) ends at once and its far stretch is one
# cutting-data record, not one per step.
set -euo pipefail
milvex=$(realpath "$1")
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src"/samples/* "$work"/
cd "$work"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
sed -i 's/^CUT-DATA=.*/CUT-DATA=YES/' milvex.ini
touch milvex.log
box="-D(100,80,0,0,0,-30)"
program() {  # name, then the lines after the tool change
  local name=$1
  shift
  { printf '%%\nG90 G54\nT4 M06\nG00 X-20. Y40. Z5.\n'; printf '%s\n' "$@"; printf 'M30\n%%\n'; } > "$name.nc"
}
program huge 'G00X99999999999999999999'
program far1 'G01 Z-1. F300' 'G01X1000000.F1000' 'X-20.'
program radius 'G01 Z-1. F300' 'G02 X10. Y40. R99999999999999999999.'
program inc 'G91 G01 X100000. F500'
program edge 'G01 Z-1. F300' 'G01X99999.F1000' 'X-20.'
program curve 'G01 Z-1. F300' 'G06.2 P4 K0. X50. Y40. R1.' 'K0. X99999. Y40. R1.' 'K0. X-99999. Y99999. R1.' \
  'K0. X50. Y0. R1.' 'K1.' 'K1.' 'K1.' 'K1.'

# name | switches | run-log line after "：" ("" none)
while IFS='|' read -r name switches line; do
  [ -n "$name" ] || continue
  read -r -a sw <<< "$switches"
  rm -f "$name.ONC" "$name.TXT"
  before=$(wc -l < milvex.log)
  status=0
  timeout 120 "$milvex" "${sw[@]}" "$name.nc" > out.txt 2> err.txt || status=$?
  # An optimised run that the alarm stopped did not write its program: 1,
  # and its line goes on to say so.
  want=0
  [ "${switches%% *}" = -X7 ] && [ "${line#*) - }" != "$line" ] && want=1
  [ "$status" -eq "$want" ] || { echo "$name $switches: exit $status"; cat err.txt; exit 1; }
  logged=$(tail -n +"$((before + 1))" milvex.log | sed 's/^[^：]*：//' | paste -sd ';' -)
  [ "$want" -eq 0 ] || logged=${logged%% - 最適化加工が*}
  [ "$logged" = "$line" ] || { echo "$name $switches: run log '$logged', wanted '$line'"; exit 1; }
  [ "$want" -eq 0 ] || [ ! -e "$name.ONC" ] || { echo "$name $switches: the stopped run wrote $name.ONC"; exit 1; }
  # Whatever the run wrote stays small.
  size=$(du -ck "$name".* | tail -1 | cut -f1)
  [ "$size" -lt 1024 ] || { echo "$name $switches: $size kB written"; ls -l; exit 1; }
  echo "$name $switches: $logged"
done <<EOF
huge|-X7 $box|huge.nc(5) - 4文字目 - 座標値が制御装置の桁数を超えています!
huge|-X6 $box|huge.nc(5) - 4文字目 - 座標値が制御装置の桁数を超えています!
huge|-V6|huge.nc(5) - 4文字目 - 座標値が制御装置の桁数を超えています!
far1|-X7 $box|far1.nc(6) - 4文字目 - 座標値が制御装置の桁数を超えています!
radius|-X7 $box|radius.nc(6) - 15文字目 - 座標値が制御装置の桁数を超えています!
inc|-X7 $box|inc.nc(5) - 9文字目 - 座標値が制御装置の桁数を超えています!
edge|-X7 $box|edge.nc
curve|-X7 $box|curve.nc
EOF
# The cutting data of the stopped run ends before the refused line.
! grep -q '^N6(' far1.TXT
# The move to X99999 has about 500,000 steps: those near the work are
# records, the far stretch one record, and the last step ends the move.
records=$(grep -c '^N6(' edge.TXT)
[ "$records" -lt 2000 ] || { echo "the move out: $records records"; exit 1; }
grep -q '^N6([0-9]*)G01X99999.000000Y40.000000Z-1.000000' edge.TXT
echo "far coordinates refused or passed over"
