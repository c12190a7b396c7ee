#!/usr/bin/env bash
# The optimised program is a result the verifier accepts: every sample
# program is verified (-X6), optimised (-X7) and its optimised program (.ONC)
# verified again with the same definitions and work. The optimised run raises
# no alarm, the optimised program re-runs with no alarm, and it machines the
# same work as the program it came from (heights within the program's unit,
# 0.001 mm: the optimised program's coordinates are rounded to it). The
# shared test data's engraving program (when present, read in place) gets
# the same treatment in the samples' work and in a work fitted to its paths,
# where the samples' tool is overloaded: there the optimised run must stop
# with the alarm (exit 1) and write neither an optimised program nor a work.
set -euo pipefail
milvex=$(realpath "$1")
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src"/samples/* "$work"/
cd "$work"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
# The optimised programs go to this folder, also for a program read in place.
sed -i "s|^Target_OPT-NCdir=.*|Target_OPT-NCdir=$work|" milvex.ini
# A controller without a start code, for programs that have none.
sed 's/^EOR = %/EOR = /' hanuc.ctl > plain.ctl
grep -q '^EOR = $' plain.ctl
touch milvex.log

# Heights of two model files: "same", or how many nodes differ and by how much.
compare_works() {
  python3 - "$1" "$2" <<'PY'
import array, struct, sys
def heights(path):
    b = open(path, 'rb').read()
    nx, ny = struct.unpack_from('<ii', b, 112)
    unit, = struct.unpack_from('<d', b, 140)
    kind, = struct.unpack_from('<i', b, 152)
    n = 1 if kind == 1 else nx * ny
    h = array.array('i' if unit else 'f', b[156:156 + 4 * n])
    return (nx, ny), [v * unit for v in h] if unit else list(h)
(sa, a), (sb, b) = heights(sys.argv[1]), heights(sys.argv[2])
if sa != sb or len(a) != len(b):
    print('the grids differ', sa, sb); sys.exit(0)
d = [abs(x - y) for x, y in zip(a, b) if abs(x - y) > 0.001]
print('same' if not d else '%d nodes differ, by up to %.4f mm' % (len(d), max(d)))
PY
}

# One job: -X6 and -X7 of the program, then -X6 of its optimised program.
# The run log's line for each run goes to $name.x6, .x7 and .re.
run() {  # name program [switches...]
  local name=$1 nc=$2
  shift 2
  local base
  base=$(basename "${nc%.*}")
  rm -f "$base.ONC"
  for form in x6 x7; do
    local lines status=0
    lines=$(wc -l < milvex.log)
    timeout 600 "$milvex" "-${form^^}" "$@" -O "$name.$form.dmf" "$nc" > /dev/null 2> "$name.$form.err" || status=$?
    tail -n +"$((lines + 1))" milvex.log > "$name.$form"
    if [ "$form" = x7 ] && [ "$status" -eq 1 ] && alarmed "$name.x7"; then
      # An optimised run that an alarm stopped did not do its job: it leaves
      # neither an optimised program nor a work.
      [ ! -e "$base.ONC" ] || { echo "$name: the stopped run wrote $base.ONC"; exit 1; }
      [ ! -e "$name.x7.dmf" ] || { echo "$name: the stopped run saved its work"; exit 1; }
      return 0
    fi
    [ "$status" -eq 0 ] || { echo "$name: -${form^^} exit $status"; cat "$name.$form.err"; exit 1; }
  done
  [ -s "$base.ONC" ] || { echo "$name: no optimised program"; exit 1; }
  # The program is written flat: no sub-program call or return of its own.
  ! grep -nE 'M(98|99|198)([^0-9]|$)' "$base.ONC" || { echo "$name: a sub-program word in the optimised program"; exit 1; }
  cp "$base.ONC" "$name.ONC"
  local lines status=0
  lines=$(wc -l < milvex.log)
  timeout 600 "$milvex" -X6 "$@" -O "$name.re.dmf" "$name.ONC" > /dev/null 2> "$name.re.err" || status=$?
  [ "$status" -eq 0 ] || { echo "$name: -X6 of the optimised program: exit $status"; cat "$name.re.err"; exit 1; }
  tail -n +"$((lines + 1))" milvex.log > "$name.re"
}
alarmed() { grep -q ') - ' "$1"; }

# Every sample in the work its header documents (the OSP sample with its
# own controller), the profile also at a finer pitch: each run clean, the
# same work each time.
box="-D(100,80,0,0,0,-30)"
jobs=(
  "fanuc|fanuc_sample.nc|$box"
  "osp|osp_sample.nc|$box -C osp.ctl"
  "profile|profile_comp.nc|$box"
  "box|box_sample.nc|$box"
  # Finer: the island's corners split the blocks into short runs whose steps
  # the verification takes anew.
  "profile_fine|profile_comp.nc|$box -P(0.1,0.1)"
)
for nc in *.nc; do
  grep -q "|$nc|" <<< "$(printf '%s\n' "${jobs[@]}")" || { echo "$nc: no job"; exit 1; }
done
for job in "${jobs[@]}"; do
  IFS='|' read -r name nc switches <<< "$job"
  read -r -a sw <<< "$switches"
  run "$name" "$nc" "${sw[@]}"
  for r in x6 x7 re; do
    ! alarmed "$name.$r" || { echo "$name: the $r run raised an alarm:"; cat "$name.$r"; exit 1; }
  done
  for r in x7 re; do
    same=$(compare_works "$name.x6.dmf" "$name.$r.dmf")
    [ "$same" = same ] || { echo "$name: the $r run machined another work: $same"; exit 1; }
  done
  echo "$name: optimised and re-run clean, the same work"
done

# The engraving program of the shared test data, read where it lies.
testdata=${MILVEX_TESTDATA_DIR:-$src/../shared/testdata}
scorpion=$testdata/nc/scorpion.nc
if [ ! -r "$scorpion" ]; then
  echo "SKIP: $scorpion is absent"
  exit 0
fi
for job in "scorpion_box|$box -C plain.ctl" "scorpion_fitted|-C plain.ctl"; do
  IFS='|' read -r name switches <<< "$job"
  read -r -a sw <<< "$switches"
  run "$name" "$scorpion" "${sw[@]}"
  if alarmed "$name.x7"; then
    # The verification alarms too; the optimised run wrote nothing (above).
    alarmed "$name.x6" || { echo "$name: only the optimised run alarmed:"; cat "$name.x7"; exit 1; }
    echo "$name: the optimised run stopped: $(sed 's/^.*：//' "$name.x7")"
    continue
  fi
  ! alarmed "$name.re" || { echo "$name: the optimised program alarmed when verified:"; cat "$name.re"; exit 1; }
  same=$(compare_works "$name.x6.dmf" "$name.re.dmf")
  [ "$same" = same ] || { echo "$name: the optimised program machined another work: $same"; exit 1; }
  echo "$name: optimised and re-run clean, the same work"
done
# In the samples' work the program runs clean; in the fitted one the
# samples' R5 ball cannot take the engraving's full-width cut.
! alarmed scorpion_box.x7
alarmed scorpion_fitted.x7
echo "every optimised program re-ran clean"
