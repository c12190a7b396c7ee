#!/usr/bin/env bash
# What the fast engine (-X6f) checks, against the per-step engine (-X6), on
# the command line:
# - a ramp on which the neck of a long-neck ball reaches the work stops both
#   runs at the ramp's line with the neck interference, and the model files
#   (heights only) of both engines are byte for byte the same, on 1 and on 8
#   workers; the same ramp 3 mm higher (the neck above the work) runs to the
#   end in both;
# - a tool with a load limit stops -X6 with the overload alarm on a plunge
#   and on a full-depth cut along X, while -X6f checks no tool load and runs
#   both to the end;
# - with the sample controller a word without a decimal point counts in
#   1/1000 mm: G00 X-200 then G00 Z200 plunges the R3 ball to Z0.2, 0.2 mm
#   off the left edge of the box, and both runs stop at that rapid with the
#   G00 interference; the same program in mm (X-200., Z200.) runs to the end;
# - a machine with an attachment box 125 mm above the tip of a tool in the
#   BT40 chuck: a move at constant Z beside the work, 130 mm below its top,
#   stops both runs at its line with the attachment interference, on 1 and
#   on 8 workers; 120 mm below the top both run to the end.
set -euo pipefail
. "$2/tests/e2e/lib/cli_test.bash"
cli_test_begin "$@"
grep -q "^SAVE_LEVEL=" milvex.ini || { echo "no SAVE_LEVEL in the sample settings"; exit 1; }
grep -q "^threadnc=" milvex.ini || { echo "no threadnc in the sample settings"; exit 1; }
grep -q "^TOOL_TABLE=atc.ttl$" milvex.ini || { echo "the sample settings name another tool table"; exit 1; }
grep -q "^MACHINE_TABLE=" milvex.ini || { echo "no MACHINE_TABLE in the sample settings"; exit 1; }
for n in 1 8; do
  sed "s/^threadnc=.*/threadnc=$n/; s/^SAVE_LEVEL=.*/SAVE_LEVEL=1/" milvex.ini > "w$n.ini"
done
printf 'I 8\nMAGAZINE 08 BALL 4, 8 "LN" LENGTH2 30, 2.5, 3, 6 PEN 5\n ARBOR 25, 30, 40, 20\n' > neck.ttl
printf 'I 1\nMAGAZINE 01 BALL 10, 25 "R5" LENGTH 45 PEN 1\n LIMIT 60%%\n' > limit.ttl
printf '%%\nG90 G17 G00 X-6.0 Y25.0 Z20.0\nG01 Z9.5 F1000.0\nG01 X60.0 Z7.0\nG00 Z30.0\n%%\n' > ramp.nc
printf '%%\nG90 G17 G00 X-6.0 Y25.0 Z20.0\nG01 Z12.5 F1000.0\nG01 X60.0 Z10.0\nG00 Z30.0\n%%\n' > high.nc
printf '%%\nG90 G17 G00 X50.0 Y25.0 Z20.0\nG01 Z2.0 F300.0\nG00 Z30.0\n%%\n' > plunge.nc
printf '%%\nG90 G17 G00 X-10.0 Y25.0 Z20.0\nG01 Z2.0 F300.0\nX110.0 F600.0\nG00 Z30.0\n%%\n' > slot.nc
printf '%%\nG90 G17 G00 X-200 Y25. Z300.0\nT2 M06\nG43 Z290. H2\nG00 Z200\nG00 Z300.0\nM30\n%%\n' > units.nc
printf 'ATTACHMENT 1 SQUARE 160, 40\nINI ATTACHMENT 1\n' > box.mtl
printf 'I 1\nATL bt40.atl\nMAGAZINE 01 BALL 10, 25 "R5" LENGTH 45 PEN 1\n' > chuck.ttl
printf '%%\nG90 G17 G00 X-20.0 Y-100.0 Z20.0\nG01 Z-120.0 F1000.0\nG01 X50.0 Y-40.0\nG00 Z30.0\n%%\n' > beside.nc
printf '%%\nG90 G17 G00 X-20.0 Y-100.0 Z20.0\nG01 Z-110.0 F1000.0\nG01 X50.0 Y-40.0\nG00 Z30.0\n%%\n' > above.nc
printf '%%\nG90 G17 G00 X-200. Y25. Z300.0\nT2 M06\nG43 Z290. H2\nG00 Z200.\nG00 Z300.0\nM30\n%%\n' > mm.nc

# run ENGINE WORKERS TOOLTABLE PROGRAM [MACHINE]: runs it unattended on the
# 100 x 50 x 10 box (with the sample machine unless another is named); the
# run log is left in log.txt, the model in PROGRAM-ENGINE-WORKERS.dmf.
run() {
  rm -f milvex.log
  sed "s/^TOOL_TABLE=.*/TOOL_TABLE=$3/; s/^MACHINE_TABLE=.*/MACHINE_TABLE=${5:-brask.mtl}/" "w$2.ini" > milvex.ini
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 300 "$milvex" "-X6$1" \
    "-D(100,50,10,0,0,0)" "-P(0.25,0.25)" "-S(0,0,50)" "$4.nc" -O "$4-$1-$2.dmf" >out.txt 2>err.txt || status=$?
  [ "$status" -eq 0 ] || { echo "-X6$1 $4, $2 workers: exit code $status"; cat err.txt; exit 1; }
  [ -s "$4-$1-$2.dmf" ] || { echo "-X6$1 $4, $2 workers: no model file"; exit 1; }
  cp milvex.log log.txt
}

for engine in "" f; do
  for n in 1 8; do
    run "$engine" "$n" neck.ttl ramp
    grep -q "ramp\.nc(4) - 工具側テーパ部が干渉しました" log.txt ||
      { echo "-X6$engine, $n workers: no neck interference at the ramp"; cat log.txt; exit 1; }
    cmp ramp--1.dmf "ramp-$engine-$n.dmf" ||
      { echo "-X6$engine, $n workers: the model differs from -X6 on 1 worker"; exit 1; }
    run "$engine" "$n" neck.ttl high
    if grep -q " - " log.txt; then echo "-X6$engine, $n workers: an alarm on the ramp above the neck"; cat log.txt; exit 1; fi
  done
done
echo "both engines stop at the ramp where the neck reaches the work, and leave the same model"

for job in plunge slot; do
  run "" 1 limit.ttl "$job"
  grep -q "$job\.nc([0-9]*) - 工具が過負荷で破損しました" log.txt ||
    { echo "-X6 $job: no overload alarm"; cat log.txt; exit 1; }
  run f 1 limit.ttl "$job"
  if grep -q " - " log.txt; then echo "-X6f $job: an alarm, though the fast engine checks no load"; cat log.txt; exit 1; fi
done
echo "-X6 stops the plunge and the slot with the overload alarm, -X6f checks no tool load"

for engine in "" f; do
  run "$engine" 1 atc.ttl units
  grep -q "units\.nc(5) - 工具が破損しました(G00干渉)" log.txt ||
    { echo "-X6$engine: no G00 interference at the plunge 0.2 mm off the edge"; cat log.txt; exit 1; }
  run "$engine" 1 atc.ttl mm
  if grep -q " - " log.txt; then echo "-X6$engine: an alarm on the rapid 200 mm off the work"; cat log.txt; exit 1; fi
done
echo "both engines stop the plunge 0.2 mm off the edge (X-200 in 1/1000 mm), not the one 200 mm off"

for engine in "" f; do
  for n in 1 8; do
    run "$engine" "$n" chuck.ttl beside box.mtl
    grep -q "beside\.nc(4) - アタッチメントが干渉しました" log.txt ||
      { echo "-X6$engine, $n workers: no attachment interference beside the work"; cat log.txt; exit 1; }
    run "$engine" "$n" chuck.ttl above box.mtl
    if grep -q " - " log.txt; then echo "-X6$engine, $n workers: an alarm with the attachment above the work"; cat log.txt; exit 1; fi
  done
done
echo "both engines stop where the attachment reaches the work at constant Z, not where it stays above"
