#!/usr/bin/env bash
# The built program machines a program of many short moves unattended on 1
# and on 8 cutting workers, with the per-step engine (-X6) and with the fast
# engine (-X6f): a rapid move into the material stops both runs in the middle
# of the moves, and the runs leave the same run-log line and a model file
# that is byte for byte the same; so do runs to the end of a program with a
# tool change among its short moves, of a ball over a surface of short 3-D
# moves, and of every sample program; and a swept rapid move at depth among
# the ball's moves stops both runs there.
set -euo pipefail
. "$2/tests/e2e/lib/cli_test.bash"
cli_test_begin "$@"
# Zigzags of 0.5 mm moves at depth $3 from X$1 at Y$2, $4 moves.
zigzag() {
  awk -v x0="$1" -v y="$2" -v z="$3" -v n="$4" 'BEGIN {
    printf "G01 Z%.3f F300.\n", z
    for (k = 1; k <= n; ++k) printf "X%.3f Y%.3f\n", x0 + 0.5 * k, y + (k % 2 ? 0.3 : 0)
  }'
}
{
  printf '%%\nG90 G54\nT4 M06\nG00 X20. Y40. Z5.\n'
  zigzag 20 40 -1 60
  printf 'G00 Z-3.\n'
  zigzag 50 40 -3 40
  printf 'M30\n%%\n'
} > stop.nc
{
  printf '%%\nG90 G54\nT4 M06\nG00 X20. Y40. Z5.\n'
  zigzag 20 40 -1 60
  printf 'G00 Z5.\nT2 M06\nG00 X20. Y50.\n'
  zigzag 20 50 -2 60
  printf 'G00 Z5.\nM30\n%%\n'
} > change.nc
# Short 3-D moves of the R3 ball over a wavy surface from X$1 Y$2, $3 moves:
# along X, along Y and obliquely, each with a change of height (the fast
# engine sweeps them in batches of many moves on the workers).
surface() {
  awk -v x="$1" -v y="$2" -v n="$3" 'BEGIN {
    printf "G01 Z-1. F300.\n"
    for (k = 1; k <= n; ++k) {
      if (k % 7 == 0) y += 0.4; else if (k % 7 == 3) { x += 0.5; y += 0.2 } else x += (int(k / 7) % 2) ? -0.5 : 0.5
      printf "X%.3f Y%.3f Z%.3f\n", x, y, -1 - 0.4 * sin(0.7 * k)
    }
  }'
}
{
  printf '%%\nG90 G54\nT2 M06\nG00 X20. Y20. Z5.\n'
  surface 20 20 300
  printf 'G00 Z5.\nM30\n%%\n'
} > surface.nc
# A rapid move at depth that the fast engine sweeps among the short moves (line 106).
{
  printf '%%\nG90 G54\nT2 M06\nG00 X20. Y20. Z5.\n'
  surface 20 20 100
  printf 'G00 X45. Y45. Z-1.2\n'
  surface 45 45 100
  printf 'G00 Z5.\nM30\n%%\n'
} > rapid.nc
for n in 1 8; do
  sed "s/^threadnc=.*/threadnc=$n/" milvex.ini > "w$n.ini"
  grep -q "^threadnc=$n$" "w$n.ini" || { echo "no threadnc in the sample settings"; exit 1; }
done
samples=$(cd "$src"/samples && ls *.nc | sed 's/\.nc$//')
for engine in "" f; do
  for job in stop change surface rapid $samples; do
    for n in 1 8; do
      rm -f milvex.log
      cp "w$n.ini" milvex.ini
      status=0
      env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 300 "$milvex" "-X6$engine" \
        "-D(100,80,0,0,0,-30)" "$job.nc" -O "$job$engine$n.dmf" >out.txt 2>err.txt || status=$?
      [ "$status" -eq 0 ] || { echo "-X6$engine $job, $n workers: exit code $status"; cat err.txt; exit 1; }
      [ -s "$job$engine$n.dmf" ] || { echo "-X6$engine $job, $n workers: no model file"; exit 1; }
      # The run-log line without its date and time.
      sed 's/^[0-9/]* [0-9:]*//' milvex.log > "$job$engine$n.log"
    done
    a=$job${engine}1 b=$job${engine}8
    cmp "$a.dmf" "$b.dmf" || { echo "-X6$engine $job: the model files differ"; exit 1; }
    cmp "$a.log" "$b.log" || { echo "-X6$engine $job: the run logs differ"; cat "$a.log" "$b.log"; exit 1; }
    echo "-X6$engine $job: $(cat "$a.log")"
  done
  # The stop job stopped with the G00 alarm at the rapid move (line 66).
  grep -q "stop\.nc(66) - " "stop${engine}1.log" || { echo "-X6$engine: the stop job did not stop at the rapid move"; cat "stop${engine}1.log"; exit 1; }
  ! grep -q " - " "change${engine}1.log" || { echo "-X6$engine: the tool change job stopped"; cat "change${engine}1.log"; exit 1; }
  ! grep -q " - " "surface${engine}1.log" || { echo "-X6$engine: the surface job stopped"; cat "surface${engine}1.log"; exit 1; }
  grep -q "rapid\.nc(106) - " "rapid${engine}1.log" || { echo "-X6$engine: the rapid job did not stop at its rapid move"; cat "rapid${engine}1.log"; exit 1; }
done
