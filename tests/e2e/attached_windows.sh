#!/usr/bin/env bash
# The window among other desktop windows, under a window manager (openbox on
# a virtual X display):
# - the command bar and the tool window stay above the main window in the
#   manager's stacking list after every click in the view and after a modal
#   dialog closed (a window shot cannot tell: without a compositor it shows
#   whatever covers the window);
# - a tool table edited while another window is active is read again when
#   the main window becomes active again, and when it is moved, with no
#   repaint or resize in between, and when only the tool window becomes
#   active;
# - an attached window minimised from the desktop goes alone (the main
#   window stays), and its Display menu entry brings it back; the main window
#   minimised takes them along;
# - started with a work on the command line, normal or maximised, the first
#   picture is the fitted work and the attached windows lie inside the screen;
# - settings that cannot be saved at exit get a box, and the program still
#   ends with exit code 0 once it is answered.
set -uo pipefail
milvex=$1
src=$2
for tool in Xvfb openbox wmctrl xdotool xprop xwininfo xclock import compare; do
  command -v "$tool" >/dev/null || { echo "$tool missing (scripts/setup installs it): attached-window test skipped"; exit 0; }
done
work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
app_pid=""
clock_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$clock_pid" ] && kill "$clock_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  {
    echo "attached-window test failed: $*"
    [ -f "$work/err.txt" ] && tail -20 "$work/err.txt"
  } >&2
  exit 1
}
cd "$work"
cp "$src"/samples/{milvex.ini,atc.ttl,bt40.atl,hanuc.ctl,brask.mtl,box_sample.nc} .
cp milvex.ini sample.ini

. "$src/tests/e2e/lib/x_display.bash"
x_start_display 1600x1000
x_start_openbox

window_wait_tenths=600
hex() { printf '0x%x' "$1"; }
# The settings file of the sample with these [Save] keys ("KEY=value" ...).
settings() {
  local keys=""
  for kv in "$@"; do keys="$keys\\n$kv"; done
  sed '/^\[Save\]/,/^\[/{/^\(DISPLAY\|X\|Y\|WIDE\|HEIGHT\|SHOW\|VIEW_P\|VIEW_T\)=/d}' sample.ini |
    sed "s/^\[Save\]/[Save]$keys/" >milvex.ini
}
start() {
  env MILVEX_DEBUG_LOG="$work/debug.log" timeout 300 "$milvex" "$@" >out.txt 2>err.txt &
  app_pid=$!
}
# The position of a window in the manager's stacking list, bottom first (empty: not listed).
stack_pos() {
  xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g' | tr ' ' '\n' | grep -n -x "$(hex "$1")" | cut -d: -f1
}
attached_above() {
  local m b t
  m=$(stack_pos "$main") b=$(stack_pos "$bar") t=$(stack_pos "$tool")
  [ -n "$m" ] && [ -n "$b" ] && [ -n "$t" ] && [ "$b" -gt "$m" ] && [ "$t" -gt "$m" ]
}
stacking() {
  xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g' | tr ' ' '\n' |
    while read -r id; do xprop -id "$id" WM_NAME | sed 's/.*= //' | cut -c1-30; done | tr '\n' '|'
}
active_is() { [ "$(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //; s/,.*//')" = "$(hex "$1")" ]; }
activate() {  # window id: made the active window by the manager
  wmctrl -i -a "$(hex "$1")"
  within 50 active_is "$1" || fail "the window manager did not activate window $(hex "$1") ($(xprop -root _NET_ACTIVE_WINDOW))"
}
on_screen() {
  local x y w h
  read -r x y w h < <(outer "$1")
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1600 ] && [ $((y + h)) -le 1000 ]
}
# A picture of the main window once two pictures a second apart are the same
# (the drawing has settled: a resize re-renders 350 ms after its last size
# message): the file name given.
settled_shot() {
  local prev="$work/settle.png"
  import -window "$main" "$prev" 2>/dev/null
  for _ in $(seq 60); do
    sleep 1
    alive "a picture of the view"
    import -window "$main" "$1" 2>/dev/null
    [ "$(compare -metric AE "$prev" "$1" /dev/null 2>&1)" = 0 ] && return 0
    cp "$1" "$prev"
  done
  fail "the view never settled"
}

# Another desktop program that takes the keyboard, away from the program's windows.
clock_shown() { clock=$(found '^xclock$'); [ -n "$clock" ]; }
clock_ok=1
x_start_until 1200 clock_shown xclock -xrm 'XClock.input: true' -geometry 150x150+1420+20 || clock_ok=0
clock_pid=$started_pid
[ "$clock_ok" = 1 ] || fail "no window named ^xclock$"

# ---- 1. the attached windows stay above the main window
settings VIEW_P=1 VIEW_T=1
start box_sample.nc
x_skip_if_windowless 300 '最適な被切削材をセットしますか' "program built without a display library: attached-window test skipped"
question=$(wait_window '最適な被切削材をセットしますか') || exit 1
xdotool windowfocus --sync "$question" 2>/dev/null
xdotool key Return
within 30 no_window '最適な被切削材をセットしますか' || fail "the start-up question stayed open"
main=$(wait_window 'box_sample') || exit 1
bar=$(wait_window '^メニュー$') || exit 1
tool=$(wait_window 'in atc.ttl') || exit 1
within 30 attached_above || fail "at the start the stacking is $(stacking)"
read -r mx my mw mh < <(outer "$main")
for round in 1 2 3; do
  # The click raises the main window: the manager has done it once it made
  # the main window active.
  activate "$clock"
  xdotool mousemove $((mx + mw / 2)) $((my + mh / 2)) click 1
  within 50 active_is "$main" || fail "a click in the view did not activate the main window"
  within 30 attached_above || fail "after click $round in the view the stacking is $(stacking)"
done
xdotool key --delay 100 alt+o p
pitch=$(wait_window 'ピッチの設定') || exit 1
xdotool windowfocus --sync "$pitch" 2>/dev/null
xdotool key Escape
within 30 no_window 'ピッチの設定' || fail "the pitch dialog stayed open"
within 50 active_is "$main" || fail "the main window was not active again after the modal dialog"
within 30 attached_above || fail "after a modal dialog the stacking is $(stacking)"
xdotool mousemove $((mx + mw / 2)) $((my + mh / 2)) click 1
within 30 attached_above || fail "after a click that followed a modal dialog the stacking is $(stacking)"

# ---- 2. a tool table edited meanwhile is read again on activation and on a move
size_before=$(outer "$main")
activate "$clock"
# A person works in the other window for a while: the toolkit takes a focus
# that comes back within a fraction of a second for one never lost.
sleep 2
echo "# edited while another window was active" >>atc.ttl
touch -d "@$(($(date +%s) + 2))" atc.ttl  # a time of its own, whatever the clock's grain
# Back to the program (the message, once it shows, takes the focus at once).
wmctrl -i -a "$(hex "$main")"
notice=$(wait_window '^MILVEX2000$') || fail "no reload message when the main window became active again"
[ "$(outer "$main")" = "$size_before" ] || fail "the window changed from $size_before to $(outer "$main")"
xdotool windowfocus --sync "$notice" 2>/dev/null
xdotool key Return
within 30 no_window '^MILVEX2000$' || fail "the reload message stayed open"
alive "the reload message was answered"
echo "# edited while the window was active" >>atc.ttl
touch -d "@$(($(date +%s) + 4))" atc.ttl
wmctrl -i -r "$(hex "$main")" -e 0,$((mx + 40)),$((my + 20)),-1,-1
notice=$(wait_window '^MILVEX2000$') || fail "no reload message after the main window was moved"
xdotool windowfocus --sync "$notice" 2>/dev/null
xdotool key Return
within 30 no_window '^MILVEX2000$' || fail "the reload message stayed open"
close_window "$(hex "$main")"

# ---- 3. a work from the command line opens fitted, the attached windows on the screen
for show in 1 3; do
  settings VIEW_P=1 VIEW_T=1 DISPLAY=1 X=100 Y=50 WIDE=900 HEIGHT=700 SHOW=$show
  start '-D(100,80,0,0,0,-30)'
  main=$(wait_window 'NCデータ') || exit 1
  bar=$(wait_window '^メニュー$') || exit 1
  tool=$(wait_window 'in atc.ttl') || exit 1
  if [ "$show" = 3 ]; then
    big() { [ "$(outer "$main" | cut -d' ' -f3)" -gt 1500 ]; }
    within 30 big || fail "the window did not open maximised: $(outer "$main")"
  fi
  settled_shot "$work/first.png"
  for w in "$bar" "$tool"; do
    on_screen "$w" || fail "SHOW=$show: window $(hex "$w") lies at $(outer "$w"), not inside the screen"
  done
  within 30 attached_above || fail "SHOW=$show: the stacking is $(stacking)"
  activate "$main"
  xdotool key f
  settled_shot "$work/fitted.png"
  d=$(compare -metric AE -fuzz 5% "$work/first.png" "$work/fitted.png" /dev/null 2>&1)
  [ "$d" = 0 ] || fail "SHOW=$show: the first picture was not the fitted work ($d pixels change with F)"
  close_window "$(hex "$main")"
done

# ---- 4. a tool table edited meanwhile is read again when only the tool window becomes active
settings VIEW_P=1 VIEW_T=1
start '-D(100,80,0,0,0,-30)'
main=$(wait_window 'NCデータ') || exit 1
tool=$(wait_window 'in atc.ttl') || exit 1
activate "$clock"
sleep 2  # as in 2.: the other window holds the keyboard for a while
echo "# edited while another window was active" >>atc.ttl
touch -d "@$(($(date +%s) + 2))" atc.ttl
wmctrl -i -a "$(hex "$tool")"
notice=$(wait_window '^MILVEX2000$') || fail "no reload message when the tool window became active"
xdotool windowfocus --sync "$notice" 2>/dev/null
xdotool key Return
within 30 no_window '^MILVEX2000$' || fail "the reload message stayed open"
alive "the reload message of the tool window was answered"

# ---- 5. an attached window minimised goes alone; the Display menu brings it back
iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' && ! iconic "$1"; }
bar=$(wait_window '^メニュー$') || exit 1
# The main window minimised (with the window active meanwhile, and how to
# say so) takes its attached windows along, and back.
main_minimised() {
  activate "$1"
  xdotool windowminimize "$main"
  within 50 iconic "$main" || fail "the main window did not minimise$2"
  within 50 iconic "$tool" || fail "the tool window stayed when the main window was minimised$2"
  wmctrl -i -a "$(hex "$main")"
  within 50 viewable "$main" || fail "the main window did not come back$2"
  within 50 viewable "$tool" || fail "the tool window did not come back with the main window$2"
}
main_minimised "$main" ""
# An attached window minimised from the desktop (window, its name, what it
# is, the other attached window, and the window active meanwhile: itself, or
# the main window as when a task bar or a pager asks): it goes, the main
# window and the other stay.
minimised_alone() {
  activate "${5:-$1}"
  xdotool windowminimize "$1"
  within 50 no_window "$2" || fail "the minimised $3 is still shown"
  within 50 viewable "$main" || fail "minimising the $3 took the main window along"
  viewable "$4" || fail "minimising the $3 took the other attached window along"
}
minimised_alone "$tool" 'in atc.ttl' "tool window" "$bar"
# Its Display menu entry is unticked: choosing it once brings the window back.
tool_back() {
  activate "$main"
  xdotool key --delay 100 alt+p c Return
  tool=$(wait_window 'in atc.ttl') || fail "the Display menu did not bring the tool window back"
}
tool_back
# Asked from the desktop while the main window is active: the same.
minimised_alone "$tool" 'in atc.ttl' "tool window (main window active)" "$bar" "$main"
tool_back
# The main window minimised while the tool window is active takes it along.
main_minimised "$tool" " (tool window active)"
minimised_alone "$bar" '^メニュー$' "command bar" "$tool"
activate "$main"
xdotool key --delay 100 alt+p m
bar=$(wait_window '^メニュー$') || fail "the Display menu did not bring the command bar back"
# Minimised once more, the tool window is not shown at the next start.
minimised_alone "$tool" 'in atc.ttl' "tool window" "$bar"
close_window "$(hex "$main")"
grep -q '^VIEW_T=0' milvex.ini || fail "the tool window minimised is still saved as shown ($(grep '^VIEW_T' milvex.ini))"

# ---- 6. settings that cannot be saved at exit: a box, then exit code 0
settings VIEW_P=1 VIEW_T=1
start
main=$(wait_window 'NCデータ') || exit 1
mv milvex.ini kept.ini
mkdir milvex.ini  # a folder where the file was: it can be neither read nor replaced
wmctrl -i -c "$(hex "$main")"
box=$(wait_window '^MILVEX2000$') || fail "no box when the settings could not be saved"
alive "the box about the settings"
grep -q 'milvex.ini - ' err.txt || fail "no line on standard error about the settings"
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key Return
wait "$app_pid" || fail "exit code $? after the box about the settings"
app_pid=""
echo "the attached windows stay above and minimise alone, activation reloads, works open fitted, a failed save is told"
