#!/usr/bin/env bash
# A lock-step setting that does not fit the shared block ([Sync] SYNC TOTAL
# outside 1..8, SYNC NO above SYNC TOTAL) runs the job unsynchronised and says
# so once: one line on standard error and one in the run log, no shared
# object left. A setting that fits says nothing.
set -euo pipefail
milvex=$1
src=$2
work=$(mktemp -d)
share="MILVEXE2ESYNC$$"
trap 'rm -rf "$work" /dev/shm/"$share"*' EXIT
cp "$src"/samples/* "$work"/
cd "$work"
printf '%%\nG00 X0. Y0. Z5.\nG01 Z-1. F300.\nX10.\nG00 Z5.\nM30\n%%\n' > p.nc
said="[Sync] SYNC TOTAL="  # the line names the two values, in either language

# keys | lines saying so (0 or 1)
while IFS='|' read -r keys expected; do
  rm -f out.dmf milvex.log
  name="$share$RANDOM"
  sed -i '/^SYNC \(MODE\|TOTAL\|NO\)=/d; /^SHARE NAME=/d' milvex.ini
  sed -i "s/^\[Sync\]\$/[Sync]\nSHARE NAME=$name\n$keys/" milvex.ini
  grep -q "^SHARE NAME=$name" milvex.ini || { echo "no [Sync] section in the sample settings"; exit 1; }
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 120 \
    "$milvex" -X6 "-D(20,20,0,0,0,-5)" p.nc -O out.dmf >out.txt 2>err.txt || status=$?
  row=$(printf '%s' "$keys" | tr '\n' ' ')
  [ "$status" -eq 0 ] || { echo "$row: exit code $status"; cat err.txt; exit 1; }
  [ -s out.dmf ] || { echo "$row: the work was not saved"; exit 1; }
  n_err=$(grep -c -F "milvex: $said" err.txt || true)
  n_log=$(grep -c -F "$said" milvex.log || true)
  [ "$n_err" -eq "$expected" ] || { echo "$row: $n_err stderr lines, not $expected"; cat err.txt; exit 1; }
  [ "$n_log" -eq "$expected" ] || { echo "$row: $n_log run-log lines, not $expected"; cat milvex.log; exit 1; }
  if [ "$expected" -eq 1 ]; then
    [ ! -e "/dev/shm/$name" ] || { echo "$row: a shared block was made for a refused setting"; exit 1; }
  fi
  echo "$row: $n_err line"
done <<'ROWS'
SYNC MODE=SYNC\nSYNC TOTAL=9\nSYNC NO=1|1
SYNC MODE=SYNC\nSYNC TOTAL=0\nSYNC NO=1|1
SYNC MODE=SYNC\nSYNC TOTAL=2\nSYNC NO=3|1
SYNC MODE=SYNC\nSYNC TOTAL=1\nSYNC NO=1|0
ROWS
echo "lock-step settings that do not fit are reported"
