#!/usr/bin/env bash
# With SHARE MODE=YES the program publishes the work layers in the system's
# shared memory while it runs; nothing of them stays after it ends, after a
# batch that did its job as after one that failed on the way. Instances
# started at the same moment each get the work done: one publishes the
# layers, the others find the name in use and keep theirs private.
set -euo pipefail
milvex=$1
src=$2
work=$(mktemp -d)
name="MILVEXE2E$$"
trap 'rm -rf "$work"; rm -f /dev/shm/${name}_TOP /dev/shm/${name}_TOPC /dev/shm/${name}_TOPN' EXIT
cp "$src"/samples/* "$work"/
cd "$work"
# The first value of a key wins: these lines go before the sample's own.
sed -i "s/^\[DMFdata\]/[DMFdata]\nSHARE MODE=YES\nSHARE NAME=${name}/" milvex.ini
grep -q "^SHARE NAME=${name}" milvex.ini || { echo "settings not prepared"; exit 1; }
left() { ls /dev/shm 2>/dev/null | grep "^${name}_" || true; }
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 300 "$milvex" "$@" >out.txt 2>err.txt || true
}
[ -d /dev/shm ] || { echo "no /dev/shm on this system"; exit 0; }
# 1. A batch that machines the box and saves it.
run -X6 "-D(100,80,0,0,0,-30)" box_sample.nc -O box.dmf
[ -s box.dmf ] || { echo "the batch wrote no work"; cat err.txt; exit 1; }
[ -z "$(left)" ] || { echo "left in shared memory after the run: $(left)"; exit 1; }
# 2. A batch whose program is missing: the work exists, the run cannot start.
run -X6 "-D(100,80,0,0,0,-30)" missing.nc -O none.dmf
[ -z "$(left)" ] || { echo "left in shared memory after a failed start: $(left)"; exit 1; }
# 3. Three batches started together, many times: none fails for memory, each
# writes its work, a loser of the name says so in the run log, nothing stays.
rounds=40
lost=0
for round in $(seq "$rounds"); do
  rm -f go milvex.log r?.dmf status.?
  for i in 1 2 3; do
    (
      until [ -e go ]; do sleep 0.005; done
      env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 300 "$milvex" -X6 "-D(100,80,0,0,0,-30)" \
        box_sample.nc -O "r$i.dmf" >"out.$i" 2>"err.$i"
      echo $? >"status.$i"
    ) &
  done
  : > go
  wait
  for i in 1 2 3; do
    [ "$(cat "status.$i")" = 0 ] || { echo "round $round: instance $i ended with $(cat "status.$i")"; cat "err.$i"; exit 1; }
    [ -s "r$i.dmf" ] || { echo "round $round: instance $i wrote no work"; cat "err.$i"; exit 1; }
    if grep -q 'Memory over' "err.$i" milvex.log; then echo "round $round: Memory over"; cat "err.$i" milvex.log; exit 1; fi
  done
  # The share name's own line (in the language of the interface) tells of a loser.
  if grep -q "：${name} - " milvex.log; then lost=$((lost + 1)); fi
  [ -z "$(left)" ] || { echo "round $round: left in shared memory: $(left)"; exit 1; }
done
echo "$rounds rounds of three at once; a name lost to another instance in $lost"
echo "nothing left in shared memory"
