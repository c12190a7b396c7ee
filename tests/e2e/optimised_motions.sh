#!/usr/bin/env bash
# The optimised program (-X7) keeps the program's motions: with OPT-AIRCUT NO
# (moves that cut nothing as programmed) or MAXOPTF (their feeds raised) and
# OPT-CUT OPTIMIZE or NO, every programmed rapid is written as a rapid and
# every feed as a feed, line for line, with and without cutter compensation
# (G41, G42, rapids while it is on, a rapid cancel) and with the controller
# reading ahead (the sample's PRE READ = 3) or not. The rapids of the table
# run clear of the work (its top at Z0), the feeds at Z-1 cut. The real
# program, unattended, under a timeout.
#   optimised_motions.sh <milvex> <source dir>
set -uo pipefail
. "$2/tests/e2e/lib/cli_test.bash"
cli_test_begin "$@"
sed -i 's/^MEMORY D01=.*/MEMORY D01= 5.0,0.0/' hanuc.ctl
grep -q '^PRE READ = 3' hanuc.ctl || { echo "FAIL: the sample controller no longer reads ahead"; exit 1; }
cp hanuc.ctl read_ahead.ctl
grep -v '^PRE READ' read_ahead.ctl > plain.ctl
grep -q '^OPT-AIRCUT=' milvex.ini && grep -q '^OPT-CUT=' milvex.ini && grep -q '^CUT-DATA=' milvex.ini ||
  { echo "FAIL: no OPT-AIRCUT, OPT-CUT or CUT-DATA key in the sample settings"; exit 1; }
sed -i 's/^CUT-DATA=.*/CUT-DATA=YES/' milvex.ini
# name ; program lines after "G90 G17 G00 X0. Y0. Z10." and "T4 M06" (| between lines)
cases=$(cat <<'TABLE'
plain        ;G01 Z-1. F100|X20.|G02 X30. Y10. I0. J10.|G00 Z5.|X50.|G01 Z-1.|Y20.|G03 X40. Y30. I-10. J0.|G00 Z10.
g41          ;G01 Z-1. F100|G41 D1 G01 X10.|X20.|Y15.|G00 Z5.|G40 X0. Y0.|G01 Z-1.|X5.|G00 Z10.
g42-rapid-in ;G00 Z5.|G42 D1 G00 X10. Y-10.|G01 Z-1. F100|X40.|Y10.|G02 X30. Y20. I-10. J0.|G00 Z5.|G40 X0. Y40.
rapids-in-g41;G01 Z-1. F100|G41 D1 X10.|X20.|G00 Z5.|X40.|Y30.|G01 Z-1.|X60.|G00 Z5.|G40 X70. Y40.
g41-cancel   ;G01 Z-1. F100|G41 D1 X10.|X20.|G40 X30.|G00 Z5.|X0. Y0.
g42-g41      ;G00 X-10. Y-10. Z5.|G01 Z-1. F100|G42 D1 X0. Y0.|X30.|G00 Z5.|G40 X40. Y-10.|G41 D1 X50. Y0.|G01 Z-1.|X70.|G00 Z10.|G40 X80. Y-10.
TABLE
)
trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }
# Each line of the optimised program that moves (has an X, Y or Z word), with
# the motion in effect there (a G00 to G03 word sets it), against the moves
# of the cutting data, which carry the program's motion: the line's end point
# is the point of a later move there (to 0.001 mm), and that move's motion is
# the line's. Prints one complaint per line that differs.
compare() {
  awk '
    FNR == NR {
      if (match($0, /^N[0-9]+\([0-9]+\)G0[0-3]X[-0-9.]+Y[-0-9.]+Z[-0-9.]+/)) {
        s = substr($0, 1, RLENGTH)
        g = s; sub(/^[^G]*G/, "", g); sub(/X.*/, "", g)
        x = s; sub(/.*X/, "", x); sub(/Y.*/, "", x)
        y = s; sub(/.*Y/, "", y); sub(/Z.*/, "", y)
        z = s; sub(/.*Z/, "", z)
        n++; gm[n] = g + 0; gx[n] = x + 0; gy[n] = y + 0; gz[n] = z + 0; gl[n] = $0
      }
      next
    }
    function near(a, b) { return a - b < 0.0006 && b - a < 0.0006 }
    {
      line = toupper($0); moved = 0
      while (match(line, /[GXYZ][-+]?[0-9.]+/)) {
        w = substr(line, RSTART, RLENGTH); v = substr(w, 2) + 0; line = substr(line, RSTART + RLENGTH)
        c = substr(w, 1, 1)
        if (c == "G") { if (v >= 0 && v <= 3 && v == int(v)) m = v; continue }
        moved = 1
        if (c == "X") px = v; else if (c == "Y") py = v; else pz = v
      }
      if (!moved) next
      for (i = k + 1; i <= n; i++) if (near(gx[i], px) && near(gy[i], py) && near(gz[i], pz)) break
      if (i > n) { printf "line %d (%s): no move of the cutting data ends there\n", FNR, $0; next }
      k = i
      if (gm[i] != m) printf "line %d (%s) is G%02d, the program has G%02d there: %s\n", FNR, $0, m, gm[i], gl[i]
    }' "$1" "$2"
}
fail=0
while IFS=';' read -r name program; do
  name=$(trim "$name"); program=$(trim "$program")
  [ -n "$name" ] || continue
  { printf '%%\nG90 G17 G00 X0. Y0. Z10.\nT4 M06\n'; printf '%s\n' "$program" | tr '|' '\n'; printf 'M30\n%%\n'; } > c.nc
  for settings in NO,OPTIMIZE NO,NO MAXOPTF,OPTIMIZE; do
    air=${settings%,*} cut=${settings#*,}
    sed -i "s/^OPT-AIRCUT=.*/OPT-AIRCUT=$air/; s/^OPT-CUT=.*/OPT-CUT=$cut/" milvex.ini
    for variant in read_ahead plain; do
      rm -f c.ONC c.TXT
      env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
        timeout 60 "$milvex" -C "$variant.ctl" -X7 "-D(120,80,0,-30,-30,-5)" c.nc > out.txt 2> err.txt
      status=$?
      if [ "$status" -ne 0 ] || [ ! -s c.ONC ] || [ ! -s c.TXT ]; then
        echo "FAIL $name (OPT-AIRCUT $air, OPT-CUT $cut, $variant): exit $status (124 = did not end), optimised program $( [ -s c.ONC ] && echo written || echo missing), cutting data $( [ -s c.TXT ] && echo written || echo missing)"
        cat err.txt
        fail=1
        continue
      fi
      differs=$(compare c.TXT c.ONC)
      if [ -n "$differs" ]; then
        echo "FAIL $name (OPT-AIRCUT $air, OPT-CUT $cut, $variant):"
        printf '%s\n' "$differs" | sed 's/^/  /'
        fail=1
      fi
    done
  done
done <<< "$cases"
[ "$fail" -eq 0 ] && echo "every rapid stays a rapid and every feed a feed"
exit $fail
