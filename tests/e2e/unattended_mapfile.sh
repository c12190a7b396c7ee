#!/usr/bin/env bash
# An unattended batch run (-X5, -X6) with [Sync] SYNC MODE=MAPFILE hands every
# block to the peer and waits for its acknowledgement: a peer program that
# answers each request sees the blocks of the program, in order, with the
# position before each, and then the end of the run; the batch ends with 0
# and saves its work.
set -euo pipefail
milvex=$1
src=$2
work=$(mktemp -d)
share="MILVEXE2E$$"
trap 'rm -rf "$work" /dev/shm/"$share"*' EXIT
cp "$src"/samples/* "$work"/
cd "$work"
command -v python3 >/dev/null || { echo "python3 is needed for the peer"; exit 1; }
# The look-ahead of the sample controller is not what is tested here.
sed -i 's/^PRE READ = .*/PRE READ = 0/' hanuc.ctl
sed -i "s/^SYNC MODE=.*/SYNC MODE=MAPFILE\nSHARE NAME=$share/" milvex.ini
# The windowed form (-X5) closes its progress window after paused blocks;
# the progress display is not what is tested here.
sed -i 's/^PROGRESS BAR=.*/PROGRESS BAR=NO/' milvex.ini
grep -q "^SHARE NAME=$share" milvex.ini || { echo "no [Sync] section in the sample settings"; exit 1; }
printf '%%\nG00 X0. Y0. Z5.\nG01 Z-1. F300.\nX10.\nY10.\nG00 Z5.\nM30\n%%\n' > p.nc

# The peer: acknowledges every block (request 1 -> 0) and stops at the end (2).
cat > peer.py <<'PY'
import mmap, os, struct, sys, time
path = "/dev/shm/" + sys.argv[1]
deadline = time.time() + 100
while not os.path.exists(path):
    if time.time() > deadline: sys.exit("no mapping")
    time.sleep(0.01)
with open(path, "r+b") as f:
    while os.fstat(f.fileno()).st_size < 120:
        time.sleep(0.01)
    m = mmap.mmap(f.fileno(), 120)
    seen = []
    while time.time() < deadline:
        request, line = struct.unpack_from("<ii", m, 0)
        if request == 1:
            x, y, z = struct.unpack_from("<ddd", m, 8)
            seen.append("%d %.3f %.3f %.3f" % (line, x, y, z))
            struct.pack_into("<i", m, 0, 0)
        elif request == 2:
            print("\n".join(seen))
            print("end")
            sys.exit(0)
        time.sleep(0.001)
    sys.exit("no end of the run")
PY

for form in -X6 -X5; do
  rm -f out.dmf peer.txt
  # A mapping of its own for each run, so that the peer never finds one that
  # an earlier run left behind.
  name="$share${form#-}"
  sed -i "s/^SHARE NAME=.*/SHARE NAME=$name/" milvex.ini
  python3 peer.py "$name" > peer.txt &
  peer=$!
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 120 \
    "$milvex" $form "-D(20,20,0,0,0,-5)" p.nc -O out.dmf >out.txt 2>err.txt || status=$?
  peer_status=0
  wait "$peer" || peer_status=$?
  [ "$status" -eq 0 ] || { echo "$form: exit code $status"; cat err.txt; exit 1; }
  [ "$peer_status" -eq 0 ] || { echo "$form: the peer failed"; cat peer.txt; exit 1; }
  [ -s out.dmf ] || { echo "$form: the work was not saved"; exit 1; }
  [ "$(tail -n 1 peer.txt)" = end ] || { echo "$form: the peer saw no end"; cat peer.txt; exit 1; }
  # One request per block that the run executes, the line and the position before it.
  blocks=$(grep -c -v '^end$' peer.txt || true)
  [ "$blocks" -ge 5 ] || { echo "$form: only $blocks blocks handed over"; cat peer.txt; exit 1; }
  grep -q '^4 0.000 0.000 -1.000$' peer.txt || { echo "$form: no request for line 4 at Z-1"; cat peer.txt; exit 1; }
  echo "$form: $blocks blocks handed over"
done
echo "unattended MAPFILE runs handed their blocks over"
