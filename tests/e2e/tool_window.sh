#!/usr/bin/env bash
# The tool display window in the real window (openbox on a virtual X
# display): at the size it opens with and enlarged by the person, the centre
# pocket shows its mark (the current tool's "使用中" in red) and the drawing
# fills the window down to the row of buttons at its bottom; made tall, the
# dimension panel still stands between the picture and the strip.
# Pictures go to $MILVEX_TEST_OUTPUT/milvex-tool-window for a look.
set -uo pipefail
milvex=$1
src=$2
for tool in Xvfb openbox wmctrl xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null || { echo "$tool missing (scripts/setup installs it): tool window test skipped"; exit 0; }
done
. "$src/tests/e2e/lib/window_test.bash"
window_test_begin "tool window test" milvex-tool-window
cp "$src"/samples/{milvex.ini,atc.ttl,bt40.atl,hanuc.ctl,brask.mtl} .
sed -i 's/^VIEW_T=.*/VIEW_T=1/' milvex.ini
grep -q '^VIEW_T=1' milvex.ini || fail "no VIEW_T key in the sample settings"

. "$src/tests/e2e/lib/x_display.bash"
x_start_display 1600x1000
x_start_openbox

env MILVEX_DEBUG_LOG="$work/debug.log" timeout 300 "$milvex" >out.txt 2>err.txt &
app_pid=$!
x_skip_if_windowless 300 'in atc.ttl' "program built without a display library: skipped"
tool=$(found 'in atc.ttl')
if [ -z "$tool" ]; then
  alive "the tool window's start"
  fail "no tool window"
fi
size() { xwininfo -id "$tool" | sed -n "s/.*$1: *//p"; }

# The picture's checks, from the client size w x h: pocket columns of w / 11 + 1
# pixels from 3 pixels in from the right edge. The sixth column holds the
# centre pocket alone: red pixels there are its mark. The first column's
# lower pocket reaches down to the buttons: it is drawn (black, or a tool in
# white and grey) 40 pixels above the bottom, not the dialog face.
# drawn picture-name: the picture shows both; the reason in $why when not.
# picture picture-name: a picture of the screen with the window's client
# rectangle in x y w h, the pocket column width in cw and the centre
# column's left edge in left (client coordinates).
picture() {
  alive "$1"
  import -window root "$shots/$1.png" || fail "no picture at $1"
  x=$(size 'Absolute upper-left X')
  y=$(size 'Absolute upper-left Y')
  w=$(size Width)
  h=$(size Height)
  cw=$((w / 11 + 1))
  left=$((w - 6 * cw - 3))
}
# face picture-name crop: how many pixels of the crop have the dialog face colour.
face() {
  convert "$shots/$1.png" -crop "$2" +repage -depth 8 txt:- |
    awk -F'[(),]+' 'NR > 1 && $3 == 240 && $4 == 240 && $5 == 240 { n++ } END { print n + 0 }'
}
drawn() {
  local x y w h cw left red face
  picture "$1"
  red=$(convert "$shots/$1.png" -crop "${cw}x${h}+$((x + left))+${y}" +repage -depth 8 txt:- |
    awk -F'[(),]+' 'NR > 1 && $3 > 180 && $4 < 90 && $5 < 90 { n++ } END { print n + 0 }')
  why="$1 (${w}x${h}): no mark in the centre pocket ($red red pixels)"
  [ "$red" -ge 6 ] || return 1
  face=$(face "$1" "$((cw - 8))x1+$((x + w - cw + 1))+$((y + h - 40))")
  why="$1 (${w}x${h}): the drawing does not reach down to the buttons"
  [ "$face" -lt $((cw / 2)) ] || return 1
  echo "$1 (${w}x${h}): $red red pixels in the centre pocket"
}
within 50 drawn opened || fail "$why"
w0=$(size Width)
h0=$(size Height)
# The program keeps the size it gave a window for a moment after placing it;
# the person's size is asked for until the window keeps it.
larger() {
  xdotool windowsize "$tool" $((w0 + 200)) $((h0 + 160))
  sleep 0.5
  [ "$(size Height)" -gt $((h0 + 100)) ]
}
within 50 larger || fail "the tool window did not keep a larger size ($(size Width)x$(size Height))"
within 50 drawn enlarged || fail "$why"
# Tall: the picture is no wider than the panel beside it leaves, so the
# panel (status cells in the dialog face colour) stands left of the strip's
# centre column, where a picture as wide as two thirds of the height would
# lie (black).
panel_beside() {
  local x y w h cw left face
  picture panel
  face=$(face panel "120x60+$((x + left - 140))+$((y + 20))")
  why="tall (${w}x${h}): no dimension panel left of the strip ($face of 7200 pixels in the face colour)"
  [ "$face" -gt 3600 ] || return 1
  echo "tall (${w}x${h}): the panel stands beside the picture ($face face pixels)"
}
taller() {
  xdotool windowsize "$tool" 600 650
  sleep 0.5
  [ "$(size Height)" -ge 640 ]
}
within 50 taller || fail "the tool window did not keep a tall size ($(size Width)x$(size Height))"
within 50 panel_beside || fail "$why"
within 50 drawn tall || fail "$why"
# Asked for 380x110 (as a window manager's move-resize): the window keeps its
# least size, at which the picture is a picture (black, 60 pixels wide, down
# to 123 pixels from the top, where the panel's lowest line ends) and the
# buttons stand below it.
smaller() {
  wmctrl -i -r "$(printf '0x%x' "$tool")" -e 0,300,300,380,110
  sleep 0.5
  [ "$(size Height)" -lt 640 ]
}
least_kept() {
  local x y w h cw left across down
  picture small
  why="small (${w}x${h}): smaller than the window's least"
  [ "$w" -ge 500 ] && [ "$h" -ge 150 ] || return 1
  across=$(face small "60x1+$((x + 8))+$((y + 60))")
  down=$(face small "1x117+$((x + 8))+$((y + 6))")
  why="small (${w}x${h}): the picture is cut ($across of 60 across, $down of 117 down in the face colour)"
  [ "$across" -eq 0 ] && [ "$down" -eq 0 ] || return 1
  echo "small (${w}x${h}): the window keeps its least size, the picture whole above the buttons"
}
within 50 smaller || fail "the tool window was not made smaller ($(size Width)x$(size Height))"
within 50 least_kept || fail "$why"
within 50 drawn small || fail "$why"
