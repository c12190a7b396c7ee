#!/usr/bin/env bash
# The built program under a virtual X display opens its window where the
# settings stored it ([Save] DISPLAY 1) and, closed from the desktop, stores
# the placement again: a normal window its rectangle, a maximised one its
# show state with the rectangle it returns to.
set -euo pipefail
milvex=$1
src=$2
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "xvfb-run or xdotool missing: placement test skipped"; exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src"/samples/{milvex.ini,atc.ttl,bt40.atl,hanuc.ctl,brask.mtl} "$work"/
cd "$work"
# The value of a [Save] key in the settings file.
saved() { sed -n '/^\[Save\]/,/^\[/p' milvex.ini | sed -n "s/^$1=//p" | tr -d '\r'; }
# Opens the program with the stored placement; the window is pictured and
# closed by the program itself after it settled; its geometry is taken
# meanwhile, as soon as the window shows at the position $2 (any with "."),
# or the last one seen when it never does.
open_and_close() {
  sed -i '/^\[Save\]/,/^\[/{/^\(DISPLAY\|X\|Y\|WIDE\|HEIGHT\|SHOW\)=/d}' milvex.ini
  sed -i "s/^\[Save\]/[Save]\nDISPLAY=1\nX=60\nY=50\nWIDE=700\nHEIGHT=500\nSHOW=$1/" milvex.ini
  cat >inside.sh <<'EOF'
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM MILVEX_DEBUG_LOG="$PWD/debug.log" MILVEX_SNAPSHOT_AND_CLOSE="$PWD/shot.png" \
  "$1" >out.txt 2>err.txt &
pid=$!
. "$2"
placed() { xdotool search --onlyvisible --name '.+' getwindowgeometry %@ >geometry.txt 2>/dev/null && grep -q "Position: $3" geometry.txt; }
placed_or_ended() { placed || ! kill -0 "$pid" 2>/dev/null; }
within 30 placed_or_ended || true
wait "$pid"
EOF
  local status=0
  timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" bash inside.sh "$milvex" "$src/tests/e2e/lib/x_display.bash" "$2" ||
    status=$?
  if grep -q '^plat_backend_init headless$' debug.log; then
    echo "program built without a display library: placement test skipped"; exit 0
  fi
  [ "$status" -eq 0 ] || { echo "exit code $status"; cat err.txt; exit 1; }
}

# 1. A normal window: opened at the stored place, the same rectangle stored again.
open_and_close 1 60,50
grep -q 'Position: 60,50' geometry.txt || { echo "window not at the stored place:"; cat geometry.txt; exit 1; }
for kv in X=60 Y=50 WIDE=700 HEIGHT=500 SHOW=1; do
  [ "$(saved "${kv%%=*}")" = "${kv#*=}" ] || { echo "after a normal window: ${kv%%=*}=$(saved "${kv%%=*}")"; exit 1; }
done

# 2. Maximised: stored as maximised with its normal rectangle, not the desktop's.
open_and_close 3 .
for kv in X=60 Y=50 WIDE=700 HEIGHT=500 SHOW=3; do
  [ "$(saved "${kv%%=*}")" = "${kv#*=}" ] || { echo "after a maximised window: ${kv%%=*}=$(saved "${kv%%=*}")"; exit 1; }
done
echo "the window opened where it was stored and stored its placement again"
