#!/usr/bin/env bash
# A user's walk through the real window on a virtual X display: start, click
# in the view, the view keys, the mode popup of a right click, an NC program
# chosen in the file dialog with the work fitted to it, a run paused, resumed
# and aborted, the dialogs of the work, run, display and option menus opened
# and closed, a print into a PDF file, the work saved, the window closed.
# Fails on a crash, a hang, a blank picture or one that should have changed
# and did not. Pictures go to $MILVEX_TEST_OUTPUT (or /tmp) for a look.
set -uo pipefail
milvex=$1
src=$2
for tool in Xvfb xdotool import convert pdftoppm; do
  command -v "$tool" >/dev/null || { echo "$tool missing (scripts/setup installs it): walk-through skipped"; exit 0; }
done
work=$(mktemp -d)
shots=${MILVEX_TEST_OUTPUT:-/tmp}/milvex-walkthrough
mkdir -p "$shots"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "walk-through failed: $*"
  [ -f "$work/err.txt" ] && tail -20 "$work/err.txt"
  exit 1
}
cd "$work"
cp "$src"/samples/{milvex.ini,atc.ttl,bt40.atl,hanuc.ctl,brask.mtl,box_sample.nc} .

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>display.txt >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s display.txt ] && break; sleep 0.1; done
[ -s display.txt ] || fail "no X server"
export DISPLAY=:$(cat display.txt)
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

env MILVEX_DEBUG_LOG="$work/debug.log" MILVEX_PRINT_TO_PDF="$work/print.pdf" \
  timeout 300 "$milvex" >out.txt 2>err.txt &
app_pid=$!

alive() { kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid"; fail "the program ended (exit code $?) at: $1"; }; }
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
wait_window() {  # name pattern -> window id
  local id=""
  for _ in $(seq 60); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && break
    alive "waiting for a window named $1"
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window named $1"
  echo "$id"
}
gone() {  # the window named $1 closes
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the window named $1 stayed open"
}
focus_main() { xdotool windowfocus --sync "$main" 2>/dev/null; sleep 0.2; }
keys() { xdotool key --delay 100 "$@"; sleep 0.2; }

# ---- start: the main window
# A program built without a display library (the sanitizer build) has no
# window to walk through; it ends at once and says so in its debug log.
for _ in $(seq 30); do
  kill -0 "$app_pid" 2>/dev/null || break
  xdotool search --onlyvisible --name 'NCデータ' >/dev/null 2>&1 && break
  sleep 0.1
done
if ! kill -0 "$app_pid" 2>/dev/null && grep -q '^plat_backend_init headless$' debug.log 2>/dev/null; then
  echo "program built without a display library: walk-through skipped"
  exit 0
fi
main=$(wait_window 'NCデータ')
shot start 1.5
not_blank start

# ---- an NC program through the file dialog, the work fitted to it (NC menu, W)
focus_main
keys alt+n w
dlg=$(wait_window '.')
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
keys 8
shot key_8 0.4
changed clicked key_8
xdotool key --delay 150 2 4 6 5 1 3 7 9 0 at
shot keys_done 0.4
changed key_8 keys_done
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
  box=$(wait_window 'MILVEX2000')
  shot xyz_cut_refused 0.4
  changed dialog_xyz_cut xyz_cut_refused
  # Enter answers it once the box has the keyboard (taken a moment after it shows).
  for _ in $(seq 10); do
    xdotool windowfocus --sync "$box" 2>/dev/null
    keys Return
    sleep 0.3
    xdotool search --onlyvisible --name 'MILVEX2000' >/dev/null 2>&1 || break
  done
  gone 'MILVEX2000'
  xdotool windowfocus --sync "$1" 2>/dev/null
}
# Tool display window and command bar
toggle_window tool_window alt+p c Return
toggle_window command_bar alt+p m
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
for _ in $(seq 50); do [ -s print.pdf ] && break; sleep 0.1; done
[ -s print.pdf ] || fail "no PDF printed"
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
for _ in $(seq 50); do [ -s saved.dmf ] && break; sleep 0.1; done
[ -s saved.dmf ] || fail "the work was not saved"

# ---- run, pause, resume, abort
focus_main
shot before_run 0.2
keys F5
shot running 1
changed before_run running  # the tool moved to the program's first point
keys Escape
shot paused 1
keys g
shot resumed 1
keys Escape
sleep 0.8
keys Escape
shot aborted 1.5
# After a run: Ctrl and a click in the view change the cursor.
focus_main
keys ctrl
xdotool mousemove --window "$main" 600 400 click 1
alive "a click after the run"

focus_main
# ---- close: NC menu, exit; a question on the way out is answered with its default
keys alt+n x
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && keys Return
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the window did not close"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit code $status"
echo "walk-through done; pictures in $shots"
