#!/usr/bin/env bash
# With SHARE MODE=YES the program publishes the work layers in the system's
# shared memory while it runs; nothing of them stays after it ends, after a
# batch that did its job as after one that failed on the way.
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
echo "nothing left in shared memory"
