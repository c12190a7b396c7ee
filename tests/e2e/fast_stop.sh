#!/usr/bin/env bash
# A rapid move into the material stops the fast engine (-X6f) where it stops
# the per-step engine (-X6), so that both leave the same work: after a raster
# along X at constant depth (which both engines cut node for node alike), a
# 3-D rapid move of the ball down into the uncut material and an oblique
# rapid move of a flat tool at depth stop both runs at the rapid's line, and
# the model files (heights only) of both engines, on 1 and on 8 workers, are
# byte for byte the same.
set -euo pipefail
. "$2/tests/e2e/lib/cli_test.bash"
cli_test_begin "$@"
# Tool $1, passes along X at Z-1 every 0.5 mm from Y0 to Y10, then the rapid $2.
job() {
  printf '%%\nG90 G54\nT%s M06\nG00 X10. Y0. Z5. S3000 M03\nG01 Z-1. F600.\n' "$1"
  awk 'BEGIN { for (j = 0; j < 20; ++j) printf "X%d.\nY%.1f\n", j % 2 ? 10 : 90, 0.5 * (j + 1) }'
  printf '%s\nG01 X50. Y60.\nX10.\nY70.\nM30\n%%\n' "$2"
}
job 2 "G00 X30. Y25. Z-2." > ball.nc
job 4 "G00 X60. Y30." > flat.nc
grep -q "^SAVE_LEVEL=" milvex.ini || { echo "no SAVE_LEVEL in the sample settings"; exit 1; }
for n in 1 8; do
  sed "s/^threadnc=.*/threadnc=$n/; s/^SAVE_LEVEL=.*/SAVE_LEVEL=1/" milvex.ini > "w$n.ini"
  grep -q "^threadnc=$n$" "w$n.ini" || { echo "no threadnc in the sample settings"; exit 1; }
done
for job in ball flat; do
  for engine in "" f; do
    for n in 1 8; do
      rm -f milvex.log
      cp "w$n.ini" milvex.ini
      status=0
      env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 300 "$milvex" "-X6$engine" \
        "-D(100,80,0,0,0,-30)" "$job.nc" -O "$job$engine$n.dmf" >out.txt 2>err.txt || status=$?
      [ "$status" -eq 0 ] || { echo "-X6$engine $job, $n workers: exit code $status"; cat err.txt; exit 1; }
      [ -s "$job$engine$n.dmf" ] || { echo "-X6$engine $job, $n workers: no model file"; exit 1; }
      grep -q "$job\.nc(46) - " milvex.log || { echo "-X6$engine $job, $n workers: no stop at the rapid move"; cat milvex.log; exit 1; }
      cmp "${job}1.dmf" "$job$engine$n.dmf" || { echo "-X6$engine $job, $n workers: the model differs from -X6 on 1 worker"; exit 1; }
    done
  done
  echo "$job: both engines stop at the rapid move and leave the same model"
done
