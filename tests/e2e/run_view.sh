#!/usr/bin/env bash
# The built program runs a part of the box sample interactively under a virtual X
# display, in a window placed by the command line. The program holds at
# three wait M-codes of the sample controller (M100: the run pauses while
# its wait file "probe.end" exists), so the pictures follow the run, not the
# clock: at each hold the view shows the cut grown so far, and removing the
# file lets the run go on. The picture at its end equals, pixel for pixel in
# the view, the program's rendering of the same work machined unattended
# (where the wait codes do nothing), saved and loaded again; choosing the
# program changes only the status line.
set -euo pipefail
milvex=$1
src=$2
if ! command -v xvfb-run >/dev/null || ! command -v import >/dev/null || ! command -v compare >/dev/null ||
  ! command -v xdotool >/dev/null; then
  echo "xvfb-run, xdotool or ImageMagick missing: run view test skipped"; exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src"/samples/* "$work"/
cd "$work"
# The box sample without its facing, so that the machined work keeps the
# block's top and a loaded copy is seen from the same camera.
# A hold in the middle of the pocket, after it and after the shoulder.
sed -e '/^(T4 D20 FLAT/,/^N200 /d' -e 's/^N260 .*/&\nN265 M100/' -e 's/^N290 .*/&\nN295 M100/' \
  -e 's/^N400 .*/&\nN405 M100/' box_sample.nc >part.nc
[ "$(grep -c M100 part.nc)" -eq 3 ] || { echo "the holds were not placed"; exit 1; }
grep -q '^WAIT M-CODE = 100 probe.end' hanuc.ctl || { echo "the sample controller has no wait code"; exit 1; }
# The view alone: no tool figure, no origin marks, no progress window over it.
sed -i 's/^TOOL DISPLAY=.*/TOOL DISPLAY=OFF/; s/^BASIC AXIS=.*/BASIC AXIS=NO/; s/^PROGRESS BAR=.*/PROGRESS BAR=NO/' milvex.ini

# The reference: the same run unattended, the machined work saved.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 300 \
  "$milvex" -X6 "-D(100,80,0,0,0,-30)" part.nc -O box.dmf >out.txt 2>err.txt ||
  { echo "the unattended run failed"; cat err.txt; exit 1; }
[ -s box.dmf ] || { echo "no saved work"; exit 1; }

cat >inside.sh <<'EOF'
set -u
milvex=$1
place="-(50,40,800,600)"
# Starts the program with its arguments in the background; its pid in $pid.
start() {
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM MILVEX_DEBUG_LOG="$PWD/debug.log" "$milvex" "$place" "$@" \
    >>prog_out.txt 2>>prog_err.txt &
  pid=$!
}
stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
# Waits until the screen stays the same for 1.5 s (at most 60 s); 1 when it never settles.
settle() {
  local last="" same=0 k
  for k in $(seq 1 150); do
    sleep 0.4
    import -window root settle.png 2>/dev/null || continue
    local sum
    sum=$(md5sum <settle.png | cut -c1-32)
    if [ "$sum" = "$last" ]; then same=$((same + 1)); else same=0; last=$sum; fi
    [ "$same" -ge 4 ] && return 0
  done
  return 1
}
alive() { kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >>failures.txt; cat prog_err.txt >>failures.txt; }; }

# An uncut block, the saved work, and the saved work with the program chosen.
start "-D(100,80,0,0,0,-30)"; settle || echo "never settled (block)" >>failures.txt; alive
xdotool search --onlyvisible --name '.+' getwindowgeometry %@ >geometry.txt 2>/dev/null || true
import -window root block.png; stop
start -D box; settle || echo "never settled (saved work)" >>failures.txt; alive
import -window root saved.png; stop
start -X1 -D box part.nc; settle || echo "never settled (program chosen)" >>failures.txt; alive
import -window root chosen.png; stop

# The run: at each hold, once the view has stopped changing, a picture;
# then the wait file goes and the run goes on. At the end the view settles
# on the picture of the saved work. Every wait is bounded, none is a pace.
view_of() { convert "$1" -crop "640x520+192+80" +repage ppm:- | md5sum | cut -c1-32; }
# Waits (at most 120 s) until the view is the same in three pictures in a
# row taken while condition $1 holds; the last picture in $2. 1 on time-out.
view_settles() {
  local last="" same=0 k sum
  for k in $(seq 1 600); do
    sleep 0.2
    kill -0 "$pid" 2>/dev/null || return 1
    eval "$1" || { same=0; continue; }
    import -window root "$2" 2>/dev/null || continue
    sum=$(view_of "$2")
    if [ "$sum" = "$last" ]; then same=$((same + 1)); else same=0; last=$sum; fi
    [ "$same" -ge 2 ] && return 0
  done
  return 1
}
want=$(view_of saved.png)
rm -f probe.end
start -X2 "-D(100,80,0,0,0,-30)" part.nc
n=0
for hold in 1 2 3; do
  if ! view_settles '[ -e probe.end ]' "run_$n.png"; then
    echo "the run did not hold at wait $hold" >>failures.txt
    break
  fi
  n=$((n + 1))
  rm -f probe.end
done
# The end: the view comes to the rendering of the saved work (at most 120
# s; a picture short of it is compared below, which says how far it is).
for k in $(seq 1 600); do
  sleep 0.2
  import -window root "run_$n.png" 2>/dev/null || continue
  [ "$(view_of "run_$n.png")" = "$want" ] && break
done
n=$((n + 1))
alive
echo "$n" >run_count.txt
stop
EOF
status=0
timeout 280 xvfb-run -a -s "-screen 0 1280x1024x24" bash inside.sh "$milvex" || status=$?
if grep -q '^plat_backend_init headless$' debug.log 2>/dev/null; then
  echo "program built without a display library: run view test skipped"; exit 0
fi
[ "$status" -eq 0 ] || { echo "the display session failed ($status)"; exit 1; }
[ ! -s failures.txt ] || { cat failures.txt; exit 1; }

# Pixels that differ between two pictures inside a rectangle (w x h + x + y).
differ() {
  convert "$1" -crop "$3" +repage crop_a.png
  convert "$2" -crop "$3" +repage crop_b.png
  compare -metric AE crop_a.png crop_b.png null: 2>&1 | sed 's/ .*//' || true
}
# The window sits at (50, 40) with the menu bar, then the status line and
# the view below it, right of the side panel (140 pixels).
grep -q 'Position: 50,40' geometry.txt || { echo "window not where the command line put it:"; cat geometry.txt; exit 1; }
view="640x520+192+80"       # inside the view, below the status line
status_line="600x12+280+60" # the status line's text
n=$(cat run_count.txt)
[ "$n" -eq 4 ] || { echo "$n pictures of the run, wanted 3 holds and the end"; exit 1; }
final="run_$((n - 1)).png"

# Choosing the program changes the status line and nothing in the view.
[ "$(differ saved.png chosen.png "$view")" = 0 ] || { echo "choosing the program changed the view"; exit 1; }
[ "$(differ saved.png chosen.png "$status_line")" -gt 20 ] || { echo "the status line does not name the program"; exit 1; }

# At its end the view equals the rendering of the saved work.
d=$(differ "$final" saved.png "$view")
[ "$d" = 0 ] || { echo "the view at the end differs from the saved work in $d pixels"; exit 1; }

# At each hold the view shows a cut that is neither the block nor the end,
# and each hold's more than the one before.
stages="" previous=block.png
for ((k = 0; k < n - 1; k++)); do
  b=$(differ "run_$k.png" block.png "$view")
  e=$(differ "run_$k.png" "$final" "$view")
  p=$(differ "run_$k.png" "$previous" "$view")
  [ "$b" -gt 200 ] && [ "$e" -gt 200 ] && [ "$p" -gt 200 ] ||
    { echo "the cut was not shown at hold $((k + 1)) ($b pixels cut, $e to cut, $p since the last)"; exit 1; }
  stages="$stages $e"
  previous=run_$k.png
done
echo "the run showed its cut at $((n - 1)) holds (pixels still to cut:$stages) and ended as the saved work"
