#!/usr/bin/env bash
# A user's walk through the real window on a virtual X display: start, the
# greyed entries without a work, click in the view, the view keys (each equal
# to a fresh render), the mode popup of a right click, an NC program chosen in
# the file dialog with the work fitted to it, the command bar, the dialogs of
# the work, run, display and option menus opened and closed, a print into a
# PDF file, the work saved, a run paused (its title blinking the reason),
# resumed and aborted, the GET and PUT cells of the offset-exchange module,
# the window closed and opened again in English.
# Fails on a crash, a hang, a blank picture or one that should have changed
# and did not. Pictures go to $MILVEX_TEST_OUTPUT (or the folder it runs in:
# the build folder under ctest, so that two builds tested at once keep apart)
# for a look.
set -uo pipefail
milvex=$1
src=$2
for tool in Xvfb xdotool import convert pdftoppm; do
  command -v "$tool" >/dev/null || { echo "$tool missing (scripts/setup installs it): walk-through skipped"; exit 0; }
done
work=$(mktemp -d)
shots=${MILVEX_TEST_OUTPUT:-$PWD}/milvex-walkthrough
mkdir -p "$shots"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# To standard error, so that a failure inside $(...) is seen; such calls end
# the test themselves (|| exit 1).
fail() {
  echo "walk-through failed: $*" >&2
  [ -f "$work/err.txt" ] && tail -20 "$work/err.txt" >&2
  exit 1
}
cd "$work"
cp "$src"/samples/{milvex.ini,atc.ttl,bt40.atl,hanuc.ctl,brask.mtl,box_sample.nc} .

. "$src/tests/e2e/lib/x_display.bash"
x_start_display 1280x1024

# The offset-exchange test module (built from the SDK) on the library path:
# its GET and PUT cells are in the side panel.
sync_modules=$(cd "$(dirname "$milvex")" && pwd)/test_plugins/sync
[ -f "$sync_modules/libkvsync.so" ] || fail "no offset-exchange test module in $sync_modules"
start_app() {
  env MILVEX_DEBUG_LOG="$work/debug.log" MILVEX_PRINT_TO_PDF="$work/print.pdf" \
    LD_LIBRARY_PATH="$sync_modules${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" KVTEST_TRACE_LOG="$work/sync.txt" \
    timeout 300 "$milvex" >out.txt 2>err.txt &
  app_pid=$!
}
start_app
# A picture of the screen; the name is the step.
shot() {
  sleep "${2:-0.6}"
  alive "$1"
  import -window root "$shots/$1.png" || fail "no picture at $1"
}
# The pixels' digest: equal digests mean an unchanged screen.
digest() { convert "$shots/$1.png" rgb:- | md5sum | cut -d' ' -f1; }
changed() { [ "$(digest "$1")" != "$(digest "$2")" ] || fail "$2 looks the same as $1"; }
not_blank() {
  local sd
  sd=$(convert "$shots/$1.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  awk -v s="$sd" 'BEGIN { exit !(s > 0.02) }' || fail "$1 looks blank"
}
window_wait_tenths=60  # wait_window: a window of the walk-through opens within 6 s
# The window named $1 closes.
gone() { within 5 no_window "$1" || fail "the window named $1 stayed open"; }
focus_main() { xdotool windowfocus --sync "$main" 2>/dev/null; sleep 0.2; }
keys() { xdotool key --delay 100 "$@"; sleep 0.2; }

# ---- start: the main window
# A program built without a display library (the sanitizer build) has no
# window to walk through.
x_skip_if_windowless 3 'NCデータ' "program built without a display library: walk-through skipped"
main=$(wait_window 'NCデータ') || exit 1
shot start 1.5
not_blank start
# The title begins with the machine's name.
case $(xdotool getwindowname "$main") in "BRASK VMC-650 - NCデータ未選択"*) ;; *) fail "title: $(xdotool getwindowname "$main")" ;; esac

# ---- without a work or a program the entries that need one are grey, and
# neither they nor their keys show anything: no dialog, no message box, no file
focus_main
keys alt+w
shot no_work_menu 0.6
keys Escape Escape
for k in "alt+w s" "alt+w i" "alt+w p" "alt+a o" "alt+n v" ctrl+p b c; do
  focus_main
  keys $k
  sleep 0.4
  alive "$k without a work"
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    [ "$w" = "$main" ] || [ -z "$(xdotool getwindowname "$w")" ] ||
      fail "$k without a work opened \"$(xdotool getwindowname "$w")\""
  done
  keys Escape Escape
done
[ ! -e print.pdf ] && [ ! -e tmp.png ] || fail "something was printed or saved without a work"

# ---- an NC program through the file dialog, the work fitted to it (NC menu, W)
focus_main
keys alt+n w
dlg=$(wait_window '.') || exit 1
sleep 1
xdotool type --delay 20 "$work/box_sample.nc"
keys Return
shot nc_opened 2
not_blank nc_opened
changed start nc_opened

# ---- a click in the view and the view keys (each turns or zooms the view)
focus_main
xdotool mousemove --window "$main" 600 400 click 1
shot clicked
prev=clicked
# Each view key renders the work at its new angle: the view area right after
# the key equals the one after "@" twice (perspective on and off, each a
# fresh render of the same camera).
view_digest() {  # the view area of the main window's picture $1
  local w h
  eval "$(xdotool getwindowgeometry --shell "$main")"
  w=$((WIDTH - 150)) h=$((HEIGHT - 45))
  import -window "$main" "$shots/$1.png" || fail "no picture at $1"
  convert "$shots/$1.png" -crop "${w}x${h}+145+40" +repage rgb:- | md5sum | cut -d' ' -f1
}
view_settled() {  # the view's digest once two pictures in a row agree
  local a b
  a=$(view_digest "$1") || exit 1
  for _ in $(seq 10); do
    sleep 0.3
    b=$(view_digest "$1") || exit 1
    [ "$a" = "$b" ] && break
    a=$b
  done
  echo "$b"
}
last=$(view_settled clicked_view) || exit 1
for k in 8 2 4 6 5 1 3 7 9 0 D U; do
  keys "$k"
  alive "view key $k"
  after=$(view_settled "key_$k") || exit 1
  [ "$after" != "$last" ] || fail "view key $k left the view as it was"
  xdotool key --delay 200 at at
  fresh=$(view_settled "key_${k}_fresh") || exit 1
  [ "$after" = "$fresh" ] || fail "view key $k: the view differs from a fresh render of its camera (key_$k, key_${k}_fresh)"
  last=$fresh
done
keys at
shot keys_done 0.4
changed clicked keys_done
prev=keys_done

# ---- right click: the mode popup; choose the second entry (PICK) with the keyboard
xdotool mousemove --window "$main" 600 400 click 3
shot popup 1.5
changed "$prev" popup
keys Down Down Return
shot mode_chosen
changed popup mode_chosen
# back to turning the view
xdotool mousemove --window "$main" 600 400 click 3
sleep 1
keys Down Return
alive "popup closed"

# ---- the dialogs of the menus: each opens as a window of its own, shows
# something, and closes with Esc (Cancel); the toggled windows close by
# their menu entry again.
other_window() {  # the first shown window that is not the main window
  local w
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    [ "$w" = "$main" ] && continue
    [ "$(xdotool getwindowname "$w")" = "" ] && continue
    echo "$w"
    return 0
  done
  return 1
}
open_dialog() {  # name, keys that open it...
  local name=$1 id=""
  shift
  focus_main
  keys "$@"
  for _ in $(seq 40); do
    id=$(other_window) && break
    alive "dialog $name"
    sleep 0.1
  done
  [ -n "$id" ] || fail "dialog $name did not open"
  shot "dialog_$name" 0.6
  changed idle "dialog_$name"
  xdotool windowfocus --sync "$id" 2>/dev/null
  # What a person does inside some of them, with the mouse.
  if declare -F "use_$name" >/dev/null; then "use_$name" "$id"; fi
  keys Escape
  for _ in $(seq 30); do other_window >/dev/null || return 0; sleep 0.1; done
  fail "dialog $name stayed open after Esc"
}
toggle_window() {  # name, keys that show it and hide it again
  local name=$1
  shift
  focus_main
  keys "$@"
  shot "window_$name" 0.6
  changed idle "window_$name"
  focus_main
  keys "$@"
  for _ in $(seq 30); do other_window >/dev/null || return 0; sleep 0.1; done
  fail "window $name stayed open"
}
shot idle 0.3
# The second page of the offset table (entries 21 to 40) is one click away.
use_d_offsets() {
  xdotool mousemove --window "$1" 66 19 click 1
  shot d_offsets_page2 0.6
  changed dialog_d_offsets d_offsets_page2
}
# XYZ-cut: tick XMAX, then its scroll bar's up arrow asks to grow past the
# work, which is refused in a message box; Enter closes it.
use_xyz_cut() {
  xdotool mousemove --window "$1" 20 109 click 1
  sleep 0.4
  xdotool mousemove --window "$1" 169 107 click 1
  local box
  box=$(wait_window 'MILVEX2000') || exit 1
  shot xyz_cut_refused 0.4
  changed dialog_xyz_cut xyz_cut_refused
  # Enter answers it once the box has the keyboard (taken a moment after it shows).
  for _ in $(seq 10); do
    xdotool windowfocus --sync "$box" 2>/dev/null
    keys Return
    sleep 0.3
    no_window 'MILVEX2000' && break
  done
  gone 'MILVEX2000'
  xdotool windowfocus --sync "$1" 2>/dev/null
}
# Tool display window and command bar
toggle_window tool_window alt+p c Return
# The command bar: shown with its size at the main window's lower right corner.
bar_at_corner() {  # the bar's title pattern
  local bar main_right main_bottom
  bar=$(wait_window "$1") || exit 1
  sleep 0.4
  eval "$(xdotool getwindowgeometry --shell "$main")"
  main_right=$((X + WIDTH)) main_bottom=$((Y + HEIGHT))
  eval "$(xdotool getwindowgeometry --shell "$bar")"
  [ "$WIDTH" -gt 60 ] && [ "$HEIGHT" -gt 100 ] || fail "the command bar is ${WIDTH}x${HEIGHT}"
  [ $((main_right - X - WIDTH)) -ge 0 ] && [ $((main_right - X - WIDTH)) -lt 40 ] &&
    [ $((main_bottom - Y - HEIGHT)) -ge 0 ] && [ $((main_bottom - Y - HEIGHT)) -lt 40 ] ||
    fail "the command bar (${WIDTH}x${HEIGHT} at $X,$Y) is not at the corner ($main_right,$main_bottom)"
}
focus_main
keys alt+p m
bar_at_corner '^メニュー$'
shot window_command_bar 0.4
changed idle window_command_bar
focus_main
keys alt+p m
gone '^メニュー$'
# Work edit dialogs
# The work definition dialogs (two points, about the work coordinate origin)
open_dialog two_points alt+w d
open_dialog origin_work alt+w w
open_dialog rotate_mirror alt+w k
open_dialog move alt+w m
open_dialog offset alt+w o
open_dialog xyz_cut alt+w z
open_dialog thin alt+w t
open_dialog clear_penki alt+w e
open_dialog emphasis alt+w x
open_dialog cutting_volume alt+w v
# Run settings and tables
open_dialog block_skip alt+r b
open_dialog control_point alt+r x
open_dialog d_offsets alt+r k
open_dialog h_offsets alt+r l
open_dialog coordinates alt+r w
# Display and option settings
open_dialog discolouration alt+p a
open_dialog colours alt+p w
open_dialog resize alt+p r
open_dialog expand_rate alt+p e
open_dialog pitch alt+o p
open_dialog tool_parameters alt+o t
open_dialog initial_condition alt+o i
open_dialog version alt+h a

# ---- print into the PDF file (work menu, P)
focus_main
keys alt+w p
within 5 test -s print.pdf || fail "no PDF printed"
pdftoppm -r 30 -png -f 1 -l 1 print.pdf "$shots/print" || fail "the PDF cannot be read"
page=$(ls "$shots"/print*.png | head -1)
cp "$page" "$shots/printed_page.png"
not_blank printed_page

# ---- save the work (work menu, S) through the file dialog
focus_main
keys alt+w s
sleep 1.2
xdotool type --delay 20 "$work/saved.dmf"
keys Return
sleep 1
keys Return  # a kind or level question answered with its default
within 5 test -s saved.dmf || fail "the work was not saved"

# ---- run, pause, resume, abort; in single-block mode (run menu, stop
# position, S) the run pauses before every block, however fast it runs.
focus_main
keys alt+r n s
shot before_run 0.2
keys F5
shot paused 1
changed before_run paused  # the held line in the status line
# The title blinks the reason of the pause, after the machine, the program,
# the definitions and the colour mode.
paused_title="BRASK VMC-650 - box_sample.nc*(atc,hanuc,brask) ペン色*"
seen_on="" seen_off=""
for _ in $(seq 30); do
  t=$(xdotool getwindowname "$main")
  case $t in
    $paused_title" --- 停止中! (G or ESC) 干渉チェック-"*) seen_on=$t ;;
    $paused_title" 干渉チェック-"*) seen_off=$t ;;
    *) fail "title while paused: $t" ;;
  esac
  [ -n "$seen_on" ] && [ -n "$seen_off" ] && break
  sleep 0.1
done
[ -n "$seen_on" ] && [ -n "$seen_off" ] || fail "the paused run's title does not blink its reason (${seen_on:-$seen_off})"
keys g
shot resumed 1
changed paused resumed
keys Escape
shot aborted 1.5
case $(xdotool getwindowname "$main") in *"停止中"*) fail "the aborted run's title still shows the stop" ;; esac
focus_main
keys alt+r n n  # non-stop again
# After a run: Ctrl and a click in the view change the cursor.
focus_main
keys ctrl
xdotool mousemove --window "$main" 600 400 click 1
alive "a click after the run"

# ---- the offset exchange: GET and PUT drawn beside the work coordinates;
# GET takes the module's offsets (D1 5.5) into the controller file, PUT
# hands the tables back.
grep -q '^GETNAME(BRASK VMC-650)$' sync.txt || fail "the machine's name did not reach the offset-exchange module"
panel_cell() {  # name, x, y, w, h in the main window: a cell with text in it
  import -window "$main" "$shots/$1.png" || fail "no picture of $1"
  local sd
  sd=$(convert "$shots/$1.png" -crop "$4x$5+$2+$3" +repage -colorspace Gray -format '%[fx:standard_deviation]' info:)
  awk -v s="$sd" 'BEGIN { exit !(s > 0.1) }' || fail "no $1 cell drawn (deviation $sd)"
}
# GET and PUT: client (71,97)-(103,112) and (103,97)-(135,112), below the menu bar.
panel_cell get_cell 73 118 28 13
panel_cell put_cell 105 118 28 13
focus_main
xdotool mousemove --window "$main" 87 124 click 1
within 3 grep -q '^GET(' sync.txt
grep -q '^GET(0.500,' sync.txt || fail "a click on GET did not call the module: $(cat sync.txt)"
within 3 grep -q '^MEMORY D01= 5.500000' hanuc.ctl || fail "GET's offsets were not written to the controller file"
xdotool mousemove --window "$main" 119 124 click 1
within 3 grep -q '^PUT(' sync.txt
grep -q '^PUT(5.500,12.500)$' sync.txt || fail "a click on PUT did not hand the offsets over: $(cat sync.txt)"

# ---- close: NC menu, exit; a question on the way out is answered with its default
close_app() {  # what closes, for the messages
  local status
  focus_main
  keys alt+n x
  for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && keys Return
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && fail "$1 did not close"
  wait "$app_pid"
  status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "exit code $status of $1"
}
close_app "the window"

# ---- English: the UI text file that comes with the program, in the start
# folder; the command bar shown from the start (VIEW_P=1 in the settings)
cp "$(dirname "$milvex")/english/milvex.mes" . || fail "no English UI text file beside the program"
sed -i 's/^VIEW_P=.*/VIEW_P=1/' milvex.ini
start_app
main=$(wait_window '^BRASK VMC-650 - Not Selected') || exit 1
case $(xdotool getwindowname "$main") in "BRASK VMC-650 - Not Selected(atc,hanuc,brask)Check-"*) ;;
  *) fail "English title: $(xdotool getwindowname "$main")" ;; esac
bar_at_corner '^Menu$'
focus_main
keys alt+n
shot english_menu 0.8
not_blank english_menu
changed start english_menu
keys Escape Escape
close_app "the English window"
echo "walk-through done; pictures in $shots"
