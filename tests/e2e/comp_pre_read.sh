#!/usr/bin/env bash
# The cutting report of compensated programs that cancel with a G40 without
# plane motion, retract before the cancel block or lift and plunge in between
# is the same whether the controller reads ahead (the sample's PRE READ = 3,
# PRE READ = NEW) or not (no PRE READ line); and the cutting data of an
# optimised run (-X7) of a contour followed by a block that changes the frame
# (G68, G69, G51.1, G50.1, G92) before the next plane move holds the moves of
# its table with and without PRE READ: the pending offset element runs in the
# frame it was computed in; a G92 or a G69 under a mirror leaves the tool
# where it stands, so a plunge after it cuts the small work beside the mirror
# line (with and without PRE READ). The real program, unattended, under a
# timeout.
#   comp_pre_read.sh <milvex> <source dir>
set -uo pipefail
milvex=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src"/samples/* "$work"/
cd "$work"
sed -i 's/^MEMORY D01=.*/MEMORY D01= 5.0,0.0/' hanuc.ctl
grep -q '^PRE READ = 3' hanuc.ctl || { echo "FAIL: the sample controller no longer reads ahead"; exit 1; }
cp hanuc.ctl sample.ctl
printf '%%\nG90 G54 G00 X0 Y0 Z10.\nT4 M06\nG01 Z0 F100\nG41 D1 G01 X10.\nX20.\nG00 Z50.\nG40 X0. Y0.\n'\
'G01 Z0\nG41 D1 X10.\nX20.\nG40\nG00 Z20.\nG01 Z0\nX30.\nX40. Y10.\n'\
'G42 D1 X50. Y0.\nX70.\nY-10.\nG00 Z50.\nG01 Z0.\nG40 X80.\nY-30.\nM30\n%%\n' > cancel.nc
fail=0
report() {
  rm -f cancel_verify.txt milvex.log
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
    timeout 60 "$milvex" -I milvex.ini -X6 -V "-D(120,80,0,-10,-60,-5)" cancel.nc > out.txt 2> err.txt
  local status=$?
  if [ "$status" -ne 0 ] || [ ! -s cancel_verify.txt ]; then
    echo "FAIL: $1: exit $status (124 = did not end), report $( [ -s cancel_verify.txt ] && echo written || echo missing)"
    cat err.txt
    fail=1
    return
  fi
  # The lengths, times, extents and codes; not the file names and dates.
  sed -n '/Path lengths/,/Work offsets/p' cancel_verify.txt > "$1.txt"
}
report read_ahead
sed 's/^PRE READ = .*/PRE READ = NEW/' sample.ctl > hanuc.ctl
report read_ahead_new
grep -v '^PRE READ' sample.ctl > hanuc.ctl
report plain
if [ "$fail" -eq 0 ]; then
  for variant in read_ahead read_ahead_new; do
    if ! diff -u plain.txt "$variant.txt"; then
      echo "FAIL: the report with $variant differs from the one without PRE READ"
      fail=1
    fi
  done
fi
[ "$fail" -eq 0 ] && echo "the reports agree"

# ---- Frame changes after a compensated contour ----------------------------------
grep -v '^PRE READ' sample.ctl > plain.ctl
sed -i 's/^CUT-DATA=NO/CUT-DATA=YES/' milvex.ini
grep -q '^CUT-DATA=YES' milvex.ini || { echo "FAIL: no CUT-DATA key in the sample settings"; exit 1; }
# name ; program lines after "G90 G17 G00 X0. Y0. Z0." (| between lines; D1 = 5) ;
# the cutting data's moves after line 2: line:x,y,z (the last record of each line)
cases=$(cat <<'TABLE'
g69     ;G68 X0. Y0. R30.|G41 D1 G01 X10. F100|X20.|G00 Z50.|G40|G69|G00 X0. Y0. ;4:6.1603,9.3301,0.0000 5:14.8205,14.3301,0.0000 6:14.8205,14.3301,50.0000 9:0.0000,0.0000,50.0000
g50.1   ;G51.1 X0.|G41 D1 G01 X10. F100|X20.|G00 Z50.|G40|G50.1 X0.|G00 X0. Y0.  ;4:-10.0000,5.0000,0.0000 5:-20.0000,5.0000,0.0000 6:-20.0000,5.0000,50.0000 9:0.0000,0.0000,50.0000
g92     ;G41 D1 G01 X10. F100|X20.|G40|G92 Z0.|X30.                             ;3:10.0000,5.0000,0.0000 4:20.0000,5.0000,0.0000 7:30.0000,0.0000,0.0000
g68     ;G41 D1 G01 X10. F100|X20.|G40|G68 X0. Y0. R90.|X30.|G69                ;3:10.0000,5.0000,0.0000 4:20.0000,5.0000,0.0000 7:0.0000,30.0000,0.0000
g40-g92 ;G41 D1 G01 X10. F100|X20.|G40 G92 X0. Y0.|X10.                         ;3:10.0000,5.0000,0.0000 4:20.0000,5.0000,0.0000 6:10.0000,0.0000,0.0000
g69-y   ;G68 X0. Y0. R30.|G41 D1 G01 X10. F100|X20.|G40|G69|X30.                ;4:6.1603,9.3301,0.0000 5:14.8205,14.3301,0.0000 8:30.0000,10.0000,0.0000
zero    ;G41 D1 G01 X10. F100|X20.|G40 X20.|X30.                                ;3:10.0000,5.0000,0.0000 4:20.0000,5.0000,0.0000 6:30.0000,0.0000,0.0000
TABLE
)

trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }
# The moves of the cutting data after line 2, as in the table.
moves() {
  awk '
    match($0, /^N[0-9]+\([0-9]+\)G0[0-3]X[-0-9.]+Y[-0-9.]+Z[-0-9.]+/) {
      s = substr($0, 2, RLENGTH - 1)
      line = s; sub(/\(.*/, "", line)
      if (line + 0 <= 2) next
      x = s; sub(/.*X/, "", x); sub(/Y.*/, "", x)
      y = s; sub(/.*Y/, "", y); sub(/Z.*/, "", y)
      z = s; sub(/.*Z/, "", z)
      p = sprintf("%.4f,%.4f,%.4f", x, y, z)
      if (p == "-0.0000,0.0000,0.0000") p = "0.0000,0.0000,0.0000"
      gsub(/-0\.0000/, "0.0000", p)
      if (n > 0 && lines[n] == line) n--
      if (n > 0 && points[n] == p) next
      n++; lines[n] = line; points[n] = p
    }
    END { for (i = 1; i <= n; i++) printf "%s%s:%s", (i > 1 ? " " : ""), lines[i], points[i]; print "" }
  ' "$1"
}

while IFS=';' read -r name program want; do
  name=$(trim "$name"); program=$(trim "$program"); want=$(trim "$want")
  [ -n "$name" ] || continue
  for variant in sample plain; do
    { printf '%%\nG90 G17 G00 X0. Y0. Z0.\n'; printf '%s\n' "$program" | tr '|' '\n'; printf 'M30\n%%\n'; } > c.nc
    rm -f c.TXT c.ONC
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
      timeout 60 "$milvex" -C "$variant.ctl" -X7 "-D(100,80,-50,-50,-50,-60)" c.nc > out.txt 2> err.txt
    status=$?
    if [ "$status" -ne 0 ] || [ ! -s c.TXT ]; then
      echo "FAIL $name ($variant): exit $status (124 = did not end), cutting data $( [ -s c.TXT ] && echo written || echo missing)"
      cat err.txt
      fail=1
      continue
    fi
    got=$(moves c.TXT)
    if [ "$got" != "$want" ]; then
      echo "FAIL $name ($variant):"
      echo "  want $want"
      echo "  got  $got"
      fail=1
    fi
  done
done <<< "$cases"
[ "$fail" -eq 0 ] && echo "the frame rows give their moves with and without PRE READ"

# ---- Presets under a mirror -------------------------------------------------------
# The tool stands at X-20 on the machine (X20 mirrored about X0) when the G92
# or the G69 comes; the plunge after it must cut the work at X-30..-10 (on
# the far side of the mirror line it would cut nothing).
printf '%%\nG90 G17 G00 X0. Y0. Z50.\nG51.1 X0.\nG00 X20. Y10.\nG92 X0.\nZ5.\nG01 Z-1. F100\nG00 Z50.\nG50.1 X0.\nM30\n%%\n' > g92m.nc
printf '%%\nG90 G17 G00 X0. Y0. Z50.\nG51.1 X0.\nG68 X0. Y0. R90.\nG00 X10. Y-20.\nG69\nZ5.\nG01 Z-1. F100\nG00 Z50.\nG50.1 X0.\nM30\n%%\n' > g69m.nc
for job in g92m g69m; do
  for variant in sample plain; do
    rm -f "${job}_verify.txt"
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
      timeout 60 "$milvex" -C "$variant.ctl" -X6 -VA "-D(-10,20,0,-30,0,-10)" "$job.nc" > out.txt 2> err.txt
    status=$?
    volume=$(sed -n 's/.*Removed volume[^:]*: *//p' "${job}_verify.txt" 2>/dev/null | tail -1)
    if [ "$status" -ne 0 ] || [ "$volume" != "-14.661" ]; then
      echo "FAIL $job ($variant): exit $status (124 = did not end), removed volume '$volume', not -14.661"
      cat err.txt
      fail=1
    fi
  done
done
[ "$fail" -eq 0 ] && echo "a plunge after G92 or G69 under a mirror cuts where the tool stood"
exit $fail
