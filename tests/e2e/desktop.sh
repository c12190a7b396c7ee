#!/usr/bin/env bash
# The real window under a window manager (openbox, started here on a virtual
# X display) behaves as a desktop window:
# - a move and a maximise/restore are stored in the settings file at exit, and
#   the attached tool window follows the main window;
# - a click picks the node under the pointer (the exported point is the
#   node's X/Y within one pitch) and a weld stroke lands under the pointer;
# - while a modal dialog is open the main window's menu refuses commands
#   (no second dialog, no exit);
# - a click on a dialog's button takes effect with no later input;
# - no dialog text crosses the frame of its group box, and no edit covers
#   the label before it;
# - a menu closed with Esc leaves the keys with the window (G goes on with
#   a paused run);
# - started with a model file, the first picture is the fitted work;
# - a window manager that frames the window late still puts it at the stored
#   place;
# - the offset dialog runs the direction chosen in it (the work is the one
#   the batch switch for the same offset gives).
# Pictures go to $MILVEX_TEST_OUTPUT/milvex-desktop for a look (without it,
# to a folder of this run that is removed at the end).
set -uo pipefail
milvex=$1
src=$2
for tool in Xvfb openbox wmctrl xdotool xwininfo xprop import convert; do
  command -v "$tool" >/dev/null || { echo "$tool missing (scripts/setup installs it): desktop test skipped"; exit 0; }
done
work=$(mktemp -d)
if [ -n "${MILVEX_TEST_OUTPUT:-}" ]; then shots=$MILVEX_TEST_OUTPUT/milvex-desktop; else shots=$work/shots; fi
mkdir -p "$shots"
xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill -CONT "$wm_pid" 2>/dev/null && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# To standard error, so that a failure inside $(...) is seen too (its caller
# then ends with "|| exit 1").
fail() {
  {
    echo "desktop test failed: $*"
    [ -f "$work/err.txt" ] && tail -20 "$work/err.txt"
  } >&2
  exit 1
}
cd "$work"
cp "$src"/samples/{milvex.ini,atc.ttl,bt40.atl,hanuc.ctl,brask.mtl,box_sample.nc} .

. "$src/tests/e2e/lib/x_display.bash"
x_start_display 1600x1000
x_start_openbox

# The value of a [Save] key in the settings file.
saved() { sed -n '/^\[Save\]/,/^\[/p' milvex.ini | sed -n "s/^$1=//p" | tr -d '\r'; }
sed -i '/^\[Save\]/,/^\[/{/^\(DISPLAY\|X\|Y\|WIDE\|HEIGHT\|SHOW\|VIEW_T\)=/d}' milvex.ini
sed -i 's/^\[Save\]/[Save]\nDISPLAY=1\nX=100\nY=50\nWIDE=900\nHEIGHT=700\nSHOW=1\nVIEW_T=1/' milvex.ini

# Starts the program and waits for its main window; a build without a
# display library ends at once instead, and the test is skipped.
start() {
  env MILVEX_DEBUG_LOG="$work/debug.log" timeout 300 "$milvex" >out.txt 2>err.txt &
  app_pid=$!
  x_skip_if_windowless 30 'NCデータ' "program built without a display library: desktop test skipped"
}
count_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
# The client area's top-left corner on the screen: "x y".
corner() {
  echo "$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *//p') $(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')"
}
# Every text whole: nothing reaches the dialog's right edge (a text the
# display's font made wider grows the dialog).
edge_clear() {  # window id, picture
  local x y w h
  read -r x y < <(corner "$1")
  w=$(xwininfo -id "$1" | sed -n 's/.*Width: *//p')
  h=$(xwininfo -id "$1" | sed -n 's/.*Height: *//p')
  [ "$(convert "$2" -crop "3x$((h - 4))+$((x + w - 3))+$((y + 2))" +repage -unique-colors -format "%w" info:)" = 1 ]
}
# Every group box's frame encloses its controls: no text crosses a box's
# side. Down each column of the window, a run of pixels darker than the
# dialog's face with at least 30 px of the frame colour is a box's side; a
# text drawn over it puts pixels as dark as the text into that run. A
# picture with no side at all fails too (the check would see nothing).
frames_clear() {  # window id, picture
  local x y w h
  read -r x y < <(corner "$1")
  w=$(xwininfo -id "$1" | sed -n 's/.*Width: *//p')
  h=$(xwininfo -id "$1" | sed -n 's/.*Height: *//p')
  convert "$2" -crop "${w}x${h}+${x}+${y}" +repage -colorspace gray -depth 8 txt:- | awk -F'[,: ()]+' '
    NR > 1 { v[$1, $2] = $3; if ($1 > w) w = $1; if ($2 > h) h = $2 }
    END {
      bad = 0
      for (c = 0; c <= w; c++) {
        len = 0; frame = 0; dark = 0
        for (r = 0; r <= h + 1; r++) {
          p = r <= h ? v[c, r] : 255
          if (p < 230) { len++; frame += p == 216; dark += p < 128; continue }
          sides += frame >= 30
          if (frame >= 30 && dark > 0) {
            bad++
            print "a text on the frame at x " c ", y " r - len "-" r - 1 > "/dev/stderr"
          }
          len = 0; frame = 0; dark = 0
        }
      }
      if (!sides) print "no group box frame found" > "/dev/stderr"
      exit bad > 0 || !sides
    }'
}
# No edit covers the end of the label before it: the three pixel columns
# just left of each edit, over the edit's text rows, hold one colour (a label
# that runs under the edit puts its strokes there). The edits' top-left
# corners are given in dialog units (6/4 px across, 13/8 px down).
labels_clear() {  # window id, picture, "x y" of each edit...
  local x y ux uy colours bad=0 win=$1 picture=$2
  shift 2
  read -r x y < <(corner "$win")
  for edit in "$@"; do
    read -r ux uy <<<"$edit"
    colours=$(convert "$picture" -crop "3x13+$((x + ux * 6 / 4 - 4))+$((y + uy * 13 / 8 + 3))" +repage \
      -unique-colors -format "%w" info:)
    [ "$colours" = 1 ] || { echo "the label before the edit at ($ux, $uy) runs under it" >&2; bad=1; }
  done
  return $bad
}
shot() {
  sleep "${2:-0.6}"
  alive "$1"
  import -window root "$shots/$1.png" || fail "no picture at $1"
}
focus_main() { xdotool windowfocus --sync "$main" 2>/dev/null; sleep 0.2; }
keys() { xdotool key --delay 100 "$@"; sleep 0.2; }

# ---- 1. a move and a maximise/restore are stored; the tool window follows
start
main=$(wait_window 'NCデータ') || exit 1
tool=$(wait_window 'in atc.ttl') || exit 1
sleep 1
shot tool_window 0.2
edge_clear "$tool" "$shots/tool_window.png" || fail "the tool window's drawing reaches its right edge"
# The window manager may show the window at a place of its own for a moment
# before it takes the one asked for (a loaded machine shows it).
opened() { [ "$(outer "$main")" = "100 50 900 700" ]; }
within 30 opened || fail "the window opened at $(outer "$main"), not at 100 50 900 700"
read -r mx my _ _ < <(outer "$main")
read -r tx ty _ _ < <(outer "$tool")
wmctrl -i -r "$main" -e 0,300,200,-1,-1
moved() { [ "$(outer "$main" | cut -d' ' -f1)" != "$mx" ]; }
within 30 moved || fail "the window manager did not move the window"
sleep 1
read -r nx ny nw nh < <(outer "$main")
read -r ntx nty _ _ < <(outer "$tool")
[ "$((ntx - tx))" = "$((nx - mx))" ] && [ "$((nty - ty))" = "$((ny - my))" ] ||
  fail "the tool window moved by $((ntx - tx)),$((nty - ty)), the main window by $((nx - mx)),$((ny - my))"
wmctrl -i -r "$main" -b add,maximized_vert,maximized_horz
big() { [ "$(outer "$main" | cut -d' ' -f3)" -gt 1500 ]; }
within 30 big || fail "the window was not maximised"
shot maximised 1
wmctrl -i -r "$main" -b remove,maximized_vert,maximized_horz
back() { [ "$(outer "$main")" = "$nx $ny $nw $nh" ]; }
within 30 back || fail "restored to $(outer "$main"), not to $nx $ny $nw $nh"
sleep 0.5
back || fail "restored, then changed to $(outer "$main")"
close_window "$main"
for kv in "X=$nx" "Y=$ny" "WIDE=$nw" "HEIGHT=$nh" "SHOW=1"; do
  [ "$(saved "${kv%%=*}")" = "${kv#*=}" ] || fail "after a move and a restore: ${kv%%=*}=$(saved "${kv%%=*}"), not ${kv#*=}"
done

# ---- 2. the program opens where it was stored; a pick and a weld land under the pointer
start
main=$(wait_window 'NCデータ') || exit 1
# The frame's size comes from the window manager after the window shows; on
# a loaded machine the placement settles a little later.
within 50 back || fail "the window reopened at $(outer "$main"), not at $nx $ny $nw $nh"
sleep 0.5
back || fail "the window reopened at $nx $ny $nw $nh, then moved to $(outer "$main")"
focus_main
keys alt+n w
wait_window '.' >/dev/null
sleep 1
xdotool type --delay 20 "$work/box_sample.nc"
keys Return
wait_window 'box_sample' >/dev/null
focus_main
# Seen from above, fitted: the work box (X -15..112, Y -15..85) is a rectangle.
keys 0 F
shot top_view 1
read -r bw bh bx by < <(convert "$shots/top_view.png" -fill black -fuzz 3% +opaque "rgb(185,185,255)" \
  -fill white -opaque "rgb(185,185,255)" -trim -format '%w %h %X %Y' info: | tr -d '+')
[ "${bw:-0}" -gt 300 ] && [ "${bh:-0}" -gt 200 ] || fail "no work box seen from above (${bw:-?} x ${bh:-?})"
# Screen point of (X, Y) in mm, by the box's picture.
screen_x() { echo $((bx + ($1 + 15) * (bw - 1) / 127)); }
screen_y() { echo $((by + (85 - $1) * (bh - 1) / 100)); }
# Mouse mode from the right-click popup: n entries down.
mode() {
  xdotool mousemove "$(screen_x 50)" "$(screen_y 35)" click 3
  sleep 1
  local downs=()
  for _ in $(seq "$1"); do downs+=(Down); done
  keys "${downs[@]}" Return
}
mode 2  # PICK
xdotool mousemove "$(screen_x 30)" "$(screen_y 60)" click 1
sleep 0.5
focus_main
keys alt+a o
wait_window '.' >/dev/null
sleep 1
xdotool type --delay 20 "$work/picked.nc"
keys Return
within 30 test -s picked.nc || fail "the picked point was not exported"
# The stroke export's first move is the picked point, in 1/1000 mm.
read -r px py < <(sed -n 's/^G00X\(-\?[0-9]*\)Y\(-\?[0-9]*\).*/\1 \2/p' picked.nc | head -1)
# One pitch (0.25 mm) and the pixel of the picture (0.2 mm).
near() { local d=$(($1 - $2)); [ "${d#-}" -le 450 ]; }
near "${px:-0}" 30000 && near "${py:-0}" 60000 || fail "the pick at (30, 60) took ($px, $py) / 1000: $(cat picked.nc)"
mode 4  # WELDING
wx=$(screen_x 80)
wy=$(screen_y 20)
xdotool mousemove "$wx" "$wy"
shot before_weld 0.5
xdotool click 1
shot after_weld 1
# What the weld changed in the view: the box of changed pixels holds the pointer at its middle.
read -r cw ch cx cy < <(convert "$shots/before_weld.png" "$shots/after_weld.png" -compose difference -composite \
  -crop "${bw}x${bh}+${bx}+${by}" +repage -threshold 3% -trim -format '%w %h %X %Y' info: | tr -d '+')
mid_x=$((bx + cx + cw / 2))
mid_y=$((by + cy + ch / 2))
[ "${cw:-0}" -gt 4 ] && [ "${cw:-0}" -lt 200 ] || fail "the weld changed ${cw:-no} pixels across"
d=$((mid_x - wx)); [ "${d#-}" -le 3 ] || fail "the weld landed at x $mid_x, the pointer at $wx"
d=$((mid_y - wy)); [ "${d#-}" -le 3 ] || fail "the weld landed at y $mid_y, the pointer at $wy"
mode 1  # back to turning the view


# ---- 3. a modal dialog refuses the main window's menu
focus_main
keys alt+o p
pitch=$(wait_window 'ピッチの設定') || exit 1
shot pitch_dialog 0.5
# The menu again (a second dialog), and the NC menu's exit.
xdotool windowfocus "$main" 2>/dev/null
keys alt+o p
read -r cx0 cy0 < <(corner "$main")
xdotool mousemove $((cx0 + 30)) $((cy0 + 8)) click 1
sleep 0.5
keys x
sleep 1
alive "an exit chosen while a modal dialog was open"
[ "$(count_windows 'ピッチの設定')" = 1 ] || fail "a second pitch dialog opened behind the first"
xdotool windowfocus --sync "$pitch" 2>/dev/null
keys Escape
within 30 no_window 'ピッチの設定' || fail "the pitch dialog stayed open"
alive "the pitch dialog closed"

# ---- the start-up state dialog: texts that the font made wider stay inside
# their group boxes (the boxes grow, the box beside them moves)
focus_main
keys alt+o i
startup=$(wait_window '起動時の状態設定') || exit 1
shot startup_dialog 0.5
edge_clear "$startup" "$shots/startup_dialog.png" || fail "a text of the start-up state dialog reaches its right edge"
frames_clear "$startup" "$shots/startup_dialog.png" || fail "a text of the start-up state dialog crosses a group box's frame"
xdotool windowfocus --sync "$startup" 2>/dev/null
keys Escape
within 30 no_window '起動時の状態設定' || fail "the start-up state dialog stayed open"

# ---- the origin dialog: every label whole beside its edit (Japanese texts:
# "右余白:", "手前余白:" and "奥余白:" are the widest; the places have room
# for the English ones too); per axis group the
# size and the two margins on the line below the side buttons
focus_main
keys alt+w w
origin=$(wait_window 'ワーク座標原点基準による被切削材定義') || exit 1
shot origin_dialog 0.5
labels_clear "$origin" "$shots/origin_dialog.png" "44 28" "152 28" "256 28" "44 72" "152 72" "256 72" \
  "44 116" "152 116" "256 116" || fail "a label of the origin dialog is cut by its edit"
edge_clear "$origin" "$shots/origin_dialog.png" || fail "a text of the origin dialog reaches its right edge"
frames_clear "$origin" "$shots/origin_dialog.png" || fail "a text of the origin dialog crosses a group box's frame"
xdotool windowfocus --sync "$origin" 2>/dev/null
keys Escape
within 30 no_window 'ワーク座標原点基準' || fail "the origin dialog stayed open"

# ---- 4. a click on a dialog's button acts at once, with no later input
focus_main
keys alt+r o
opt=$(wait_window 'NCデータ最適化') || exit 1
shot optimise_dialog 0.8
edge_clear "$opt" "$shots/optimise_dialog.png" || fail "a text of the optimise dialog reaches its right edge"
frames_clear "$opt" "$shots/optimise_dialog.png" || fail "a text of the optimise dialog crosses a group box's frame"
shot before_run 0.1
# The run button (dialog units 10, 200, 50 x 14): 15, 325 px, 75 x 22.
xdotool mousemove --window "$opt" 52 336 click 1
# Nothing more from the mouse or the keyboard.
sleep 1
alive "the run from the optimise dialog"
import -window root "$shots/after_run.png"
[ "$(count_windows 'NCデータ最適化')" = 0 ] || fail "the optimise dialog stayed open"
d=$(convert "$shots/before_run.png" "$shots/after_run.png" -compose difference -composite \
  -crop "${bw}x${bh}+${bx}+${by}" +repage -threshold 3% -format '%[fx:mean]' info:)
awk -v d="$d" 'BEGIN { exit !(d > 0.001) }' || fail "a second after the click the run had not changed the view"

# ---- a menu closed with Esc gives the keys back to the window: in a run
# paused at every block, G after two menus closed with Esc goes on
focus_main
keys alt+r n s  # stop at every block
keys alt+r r    # real machining
sleep 1.5
for _ in 1 2 3; do keys g; sleep 0.5; done  # a few blocks on
read -r cx0 cy0 < <(corner "$main")
line_cell="600x30+$((cx0 + 140))+$((cy0 + 12))"  # under the menu bar
shot paused_block 0.3
keys alt+n Escape alt+w Escape
sleep 0.5
keys g
# The next block's line shows within a few seconds (a loaded machine draws late).
line_changed() {
  shot next_block 0.3
  local d
  d=$(convert "$shots/paused_block.png" "$shots/next_block.png" -compose difference -composite \
    -crop "$line_cell" +repage -threshold 3% -format '%[fx:mean]' info:)
  awk -v d="$d" 'BEGIN { exit !(d > 0.005) }'
}
within 20 line_changed || fail "G after two menus closed with Esc did not go on to the next block"
keys Escape  # the run ends
sleep 1
alive "the paused run ended"

# ---- 5. maximised at exit: stored as maximised with the normal rectangle
wmctrl -i -r "$main" -b add,maximized_vert,maximized_horz
within 30 big || fail "the window was not maximised"
sleep 0.5
close_window "$main"
for kv in "X=$nx" "Y=$ny" "WIDE=$nw" "HEIGHT=$nh" "SHOW=3"; do
  [ "$(saved "${kv%%=*}")" = "${kv#*=}" ] || fail "after closing maximised: ${kv%%=*}=$(saved "${kv%%=*}"), not ${kv#*=}"
done

# ---- 6. started with a model file (and maximised): the first picture is the fitted work
model=${MILVEX_TESTDATA_DIR:-$src/../shared/testdata}/stl/ktoolcav.stl
if [ -f "$model" ]; then
  env MILVEX_DEBUG_LOG="$work/debug.log" timeout 300 "$milvex" "$model" >out.txt 2>err.txt &
  app_pid=$!
  main=$(wait_window 'ktoolcav') || exit 1
  shot model_first 3
  focus_main
  keys f
  shot model_fitted 1.5
  read -r cx0 cy0 < <(corner "$main")
  read -r _ _ ow oh < <(outer "$main")
  # The view, right of the side panel and under the file line.
  region="$((ow - 200))x$((oh - 120))+$((cx0 + 160))+$((cy0 + 60))"
  d=$(convert "$shots/model_first.png" "$shots/model_fitted.png" -compose difference -composite \
    -crop "$region" +repage -threshold 5% -format '%[fx:mean]' info:)
  awk -v d="$d" 'BEGIN { exit !(d < 0.01) }' || fail "the first picture of the model was not the fitted one ($d of the view differs after F)"
  close_window "$main"
else
  echo "no shared test data: the first picture of a model file is not checked"
fi
# ---- 7. a window manager that frames the window late (a loaded machine): the
# window's frame still goes to the stored corner, which is stored again
sed -i '/^\[Save\]/,/^\[/{/^\(DISPLAY\|X\|Y\|WIDE\|HEIGHT\|SHOW\)=/d}' milvex.ini
sed -i 's/^\[Save\]/[Save]\nDISPLAY=1\nX=100\nY=50\nWIDE=900\nHEIGHT=700\nSHOW=1/' milvex.ini
kill -STOP "$wm_pid"
env MILVEX_DEBUG_LOG="$work/debug.log" timeout 300 "$milvex" >out.txt 2>err.txt &
app_pid=$!
sleep 2.5
kill -CONT "$wm_pid"
main=$(wait_window 'NCデータ') || exit 1
at_corner() { [ "$(outer "$main" | cut -d' ' -f1-2)" = "100 50" ]; }
within 50 at_corner || fail "framed late, the window opened at $(outer "$main"), not at 100 50"
sleep 1
at_corner || fail "framed late, the window opened at 100 50, then moved to $(outer "$main")"
close_window "$main"
for kv in X=100 Y=50 SHOW=1; do
  [ "$(saved "${kv%%=*}")" = "${kv#*=}" ] || fail "framed late: ${kv%%=*}=$(saved "${kv%%=*}"), not ${kv#*=}"
done

# ---- 8. the offset dialog runs what it shows: on a cut work, the horizontal
# direction chosen and -1 typed give the work of the batch switch -XOH-1.0
timeout 120 "$milvex" -X6 "-D(100,80,0,0,0,-30)" box_sample.nc -O cut.dmf >out.txt 2>err.txt ||
  fail "the batch cut for the offset gave exit code $?"
timeout 120 "$milvex" -D cut -XOH-1.0 -O batch_offset.dmf >out.txt 2>err.txt ||
  fail "the batch offset gave exit code $?"
env MILVEX_DEBUG_LOG="$work/debug.log" timeout 300 "$milvex" cut.dmf >out.txt 2>err.txt &
app_pid=$!
main=$(wait_window 'cut') || exit 1
sleep 1
focus_main
keys alt+w o
offset=$(wait_window 'ワークのオフセット') || exit 1
sleep 0.5
xdotool windowfocus --sync "$offset" 2>/dev/null
keys alt+h Tab ctrl+a
xdotool type --delay 50 -- "-1"
keys Return
within 100 no_window 'ワークのオフセット' || fail "the offset dialog stayed open"
alive "the offset"
focus_main
keys alt+w s
sleep 1.2
xdotool type --delay 20 "$work/window_offset.dmf"
keys Return
sleep 1
keys Return  # a kind or level question answered with its default
within 10 test -s window_offset.dmf || fail "the offset work was not saved"
sleep 0.5
close_window "$main"
cmp -s cut.dmf batch_offset.dmf && fail "the batch offset changed nothing"
cmp -s batch_offset.dmf window_offset.dmf || fail "the offset chosen in the dialog gave another work than -XOH-1.0"
echo "moves, maximise, picks, welds and modal dialogs behave as on a desktop"
