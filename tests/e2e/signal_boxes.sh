#!/usr/bin/env bash
# A stop signal ends the real window as closing it does, whatever waits for
# a person: the start-up question, an alarm box in a run, a failure box, a
# modal dialog (Work > Offset), a file dialog (Work > Save) and the view's
# popup menu (a window without a title of its own). Under Xvfb
# with a window manager, each row starts the program, waits for its box or
# dialog to show, sends the signal and wants: the end within a few seconds
# with 128 + the signal, the settings written, the line naming the signal on
# standard error and in the run log, nothing left in shared memory or of
# temporaries, and no later box waited for (the question's follow-up notice
# is told on standard error instead).
#   signal_boxes.sh <milvex> <source dir>
set -uo pipefail
milvex=$1
src=$2
for tool in Xvfb openbox xdotool wmctrl; do
  command -v "$tool" >/dev/null || { echo "$tool missing (scripts/setup installs it): signal test skipped"; exit 0; }
done
work=$(mktemp -d)
share="MILVEXSIG$$"
xvfb_pid=""
wm_pid=""
app_pid=""
together=()
cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
  local p
  for p in "${together[@]}"; do kill -KILL "$p" 2>/dev/null; done
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
  local f
  for f in /dev/shm/"$share"*; do [ -e "$f" ] && rm -f "$f"; done
}
trap cleanup EXIT
fail() {
  echo "FAIL${name:+ $name}: $*" >&2
  exit 1
}
cd "$work"
. "$src/tests/e2e/lib/x_display.bash"
x_start_display 1280x1024
x_start_openbox

mkdir fixture
cp "$src"/samples/* fixture/
# The work layers in shared memory under this test's own name (the first
# value of a key wins), so that a run's objects can be looked for afterwards.
sed -i "s/^\[DMFdata\]/[DMFdata]\nSHARE MODE=YES\nSHARE NAME=$share/" fixture/milvex.ini
grep -q "^SHARE NAME=$share" fixture/milvex.ini || fail "settings not prepared"
printf '%%\nG00 X0. Y0. Z5.\nG01 Z-1. F300.\nX10.\nY10.\nG00 Z5.\nM30\n%%\n' > fixture/p.nc
# CHECK F0 = YES in the sample controller: a zero feed is an NC alarm of the run.
printf '%%\nG00 X0. Y0. Z5.\nG01 X10. F0\nM30\n%%\n' > fixture/f0.nc
box='-D(100,80,0,0,0,-20)'

# name ; signal ; arguments ; keys that open it in the main window ("-" none,
# click3 a right click in the view) ;
# the box's or dialog's window name (pattern; "(popup)" a second window of
# the program, untitled) ; standard error must also hold ("-" nothing more)
cases=$(cat <<TABLE
question ;TERM ;p.nc            ;-       ;最適な被切削材をセットしますか ;被切削材をLOADして下さい
alarm    ;TERM ;-X2 $box f0.nc  ;-       ;送り速度が0です               ;-
failure  ;HUP  ;-D nosuch.dmf   ;-       ;被切削材データが存在しません   ;-
offset   ;TERM ;$box            ;alt+w o ;ワークのオフセット             ;-
save     ;HUP  ;$box            ;alt+w s ;形状データを保存               ;-
popup    ;TERM ;$box            ;click3  ;(popup)                        ;-
TABLE
)

# The window of the row is shown: one of that name, or the popup menu.
popup_shown() { [ "$(xdotool search --onlyvisible --class milvex 2>/dev/null | wc -l)" -ge 2 ]; }
row_window_shown() { if [ "$window" = "(popup)" ]; then popup_shown; else has_window "$window"; fi; }
trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }
first=1
while IFS=';' read -r name signal args keys window told; do
  name=$(trim "$name"); signal=$(trim "$signal"); args=$(trim "$args")
  keys=$(trim "$keys"); window=$(trim "$window"); told=$(trim "$told")
  [ -n "$name" ] || continue
  rm -rf "$work/$name"
  cp -r "$work/fixture" "$work/$name"
  cd "$work/$name"
  read -r -a argv <<< "$args"
  # Started directly, so that the signal goes to the program itself; every
  # wait below is bounded, and the cleanup kills a program still running.
  MILVEX_DEBUG_LOG="$PWD/debug.log" "$milvex" "${argv[@]}" >out.txt 2>err.txt &
  app_pid=$!
  if [ "$first" -eq 1 ]; then
    # A build without a display library refuses the start: nothing to test.
    x_skip_if_windowless 30 "$window" "program built without a display library: signal test skipped"
    first=0
  fi
  if [ "$keys" != - ]; then
    main=$(wait_window 'BRASK') || exit 1
    # The keys reach the main window once it has settled and has the keyboard.
    for _ in $(seq 20); do
      xdotool windowfocus --sync "$main" 2>/dev/null
      if [ "$keys" = click3 ]; then
        xdotool mousemove --window "$main" 600 400 click 3  # the mouse-mode popup menu of the view
      else
        xdotool key --delay 100 $keys
      fi
      within 2 row_window_shown && break
      xdotool key Escape Escape
    done
  fi
  within 30 row_window_shown || fail "no window of the row showed"
  # A start on a box work has published its layers: the signal must remove them.
  case "$args" in *"-D("*) [ -e "/dev/shm/${share}_TOP" ] || fail "no shared work objects before the signal" ;; esac
  started=$(date +%s%N)
  kill -"$signal" "$app_pid"
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && fail "still running 10 s after SIG$signal"
  wait "$app_pid"
  status=$?
  app_pid=""
  ms=$(( ($(date +%s%N) - started) / 1000000 ))
  want=$((128 + $(kill -l "$signal")))
  [ "$status" -eq "$want" ] || { cat err.txt; fail "exit code $status, expected $want"; }
  grep -q '^cfg_write_settings$' debug.log || fail "the settings were not written"
  line="SIG${signal}によりプログラムを終了しました"
  grep -q "$line" err.txt || { cat err.txt; fail "no standard-error line naming SIG$signal"; }
  grep -q "$line" milvex.log 2>/dev/null || { cat milvex.log; fail "no run-log line naming SIG$signal"; }
  [ "$told" = - ] || grep -q "$told" err.txt || { cat err.txt; fail "the later box was not told on standard error"; }
  for f in /dev/shm/"$share"* *.tmp[0-9]*; do [ -e "$f" ] && fail "$f left behind"; done
  echo "ok   $name: ended ${ms} ms after SIG$signal"
  cd "$work"
done <<< "$cases"

# ---- Windows started together ----------------------------------------------------
# Three windows on a box work started at the same moment share one work name:
# each gets its work (one publishes it, the others keep theirs private; none
# says memory over), and a signal to each ends all three with nothing left.
name=together
rm -rf "$work/$name"
cp -r "$work/fixture" "$work/$name"
cd "$work/$name"
for i in 1 2 3; do
  mkdir "i$i"
  cp ../fixture/* "i$i"/
  (cd "i$i" && exec "$milvex" "$box" >out.txt 2>err.txt) &
  together+=($!)
done
# A window's title names the kind of its work's colours once it has a work.
three_works() { [ "$(xdotool search --onlyvisible --name 'BRASK.*(ペン色|方向色)' 2>/dev/null | wc -l)" -ge 3 ]; }
within 60 three_works || fail "not every window got its work: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
no_window 'Work Size' || fail "a box of memory over showed"
[ -e "/dev/shm/${share}_TOP" ] || fail "no window published the work"
kill -TERM "${together[@]}"
for i in 1 2 3; do
  for _ in $(seq 100); do kill -0 "${together[$((i - 1))]}" 2>/dev/null || break; sleep 0.1; done
  kill -0 "${together[$((i - 1))]}" 2>/dev/null && fail "window $i still running 10 s after SIGTERM"
  wait "${together[$((i - 1))]}"
  status=$?
  [ "$status" -eq 143 ] || { cat "i$i/err.txt"; fail "window $i ended with $status, expected 143"; }
  grep -q 'Memory over' "i$i/err.txt" "i$i/milvex.log" 2>/dev/null && fail "window $i: memory over"
done
together=()
for f in /dev/shm/"$share"*; do [ -e "$f" ] && fail "$f left behind"; done
echo "ok   together: three windows started at once, each with its work, all ended by SIGTERM"
echo "every box and dialog gave way to the stop signal"
