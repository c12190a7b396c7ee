#!/usr/bin/env bash
# What the real window hands out, under a window manager (openbox on a
# virtual X display), in Japanese and in English (milvex.mes beside it):
# - a question box and the small dialogs are wide enough for their captions
#   (the frame would elide them in the middle otherwise);
# - with no xdg-open on the path, help (F1), the snapshot (Ctrl+P), the
#   report (NC menu, V) and the settings editor (Ctrl+F1) each say in one box
#   that the viewer could not be started and for which file (and on standard
#   error), and SIGTERM while such a box shows ends the program; a run that
#   shows two files at its end says both in one box; with a
#   stand-in xdg-open on the path they start it with the file and show no box;
# - a print into a PDF file shows the whole view: at its screen size when it
#   fits the page, else made smaller to fit, its proportions kept (a
#   maximised view);
# - the work save proposes the loaded work's name: Enter asks before it
#   replaces the loaded box.dmf, No goes back to the dialog, Yes replaces it,
#   and no second box.DMF appears beside it; SIGTERM at the question ends
#   the program without saving;
# - a load of a truncated model file is refused in a box and keeps the
#   loaded work's name in the title and in Save, so that Enter and Yes
#   replace box.dmf, never the file that failed.
# Pictures go to $MILVEX_TEST_OUTPUT/milvex-outputs for a look (without it,
# to a folder of this run that is removed at the end).
set -uo pipefail
milvex=$1
src=$2
for tool in Xvfb openbox wmctrl xdotool xwininfo xprop import convert pdftoppm pdfimages; do
  command -v "$tool" >/dev/null || { echo "$tool missing (scripts/setup installs it): outputs test skipped"; exit 0; }
done
. "$src/tests/e2e/lib/window_test.bash"
window_test_begin "outputs test" milvex-outputs
cp "$src"/samples/{milvex.ini,atc.ttl,bt40.atl,hanuc.ctl,brask.mtl,box_sample.nc,verify_form.def} .
english=$(dirname "$milvex")/english/milvex.mes
[ -f "$english" ] || fail "no $english beside the program"
# A dark view background, so that the printed view stands out of the page.
sed -i 's/^\[Define\]/[Define]\nBACKGROUND=(40,40,40)/' milvex.ini
sed -i '/^\[Save\]/,/^\[/{/^\(DISPLAY\|X\|Y\|WIDE\|HEIGHT\|SHOW\|VIEW_T\)=/d}' milvex.ini
sed -i 's/^\[Save\]/[Save]\nDISPLAY=1\nX=100\nY=50\nWIDE=900\nHEIGHT=700\nSHOW=1\nVIEW_T=0/' milvex.ini
# No program at all on one path; a stand-in xdg-open that notes its
# arguments on the other (and the shell tools it needs).
mkdir -p nothing stand_in
printf '#!/bin/sh\necho "$@" >>%s/opened.txt\n' "$work" >stand_in/xdg-open
chmod +x stand_in/xdg-open
stand_in_path=$work/stand_in:/usr/bin:/bin

. "$src/tests/e2e/lib/x_display.bash"
x_start_display 1600x1000
x_start_openbox

# start <language ja|en> <PATH> <arguments>...: the program with its main
# window shown; a build without a display library skips the test.
start() {
  if [ "$1" = en ]; then cp "$english" .; else rm -f milvex.mes; fi
  local path=$2
  shift 2
  rm -f err.txt
  timeout 300 env PATH="$path" MILVEX_DEBUG_LOG="$work/debug.log" MILVEX_PRINT_TO_PDF="$work/print.pdf" \
    "$milvex" "$@" >out.txt 2>err.txt &
  app_pid=$!
  x_skip_if_windowless 30 'box_sample|NC' "program built without a display library: outputs test skipped"
}
shot() {
  alive "$1"
  import -window root "$shots/$1.png" || fail "no picture at $1"
}
keys() { xdotool key --delay 100 "$@"; }
active() { xdotool getactivewindow 2>/dev/null; }
# The window in front once it is another than the main window ($main).
other_active() { local a; a=$(active); [ -n "$a" ] && [ "$a" != "$main" ] && echo "$a"; }
front_window() {
  local id=""
  for _ in $(seq 300); do
    id=$(other_active) && break
    alive "waiting for a window in front ($1)"
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window came to the front at $1"
  echo "$id"
}
main_in_front() { [ "$(active)" = "$main" ]; }
back_to_main() {
  within 30 main_in_front || { xdotool windowfocus --sync "$main" 2>/dev/null; within 30 main_in_front; } ||
    fail "the main window is not in front again after $1"
}
# The caption's text width in the window manager's title font (sans 8 pt
# bold; a Japanese caption in the Japanese font that takes its glyphs).
caption_text_width() {
  local font=DejaVu-Sans-Bold
  if printf '%s' "$1" | grep -qP '[^\x00-\x7F]'; then font=$(fc-match -f '%{file}' 'sans:bold:lang=ja'); fi
  convert -font "$font" -density 96 -pointsize 8 label:"$1" -format '%w' info:
}
# The window is as wide as its caption and the frame's icon and three
# buttons need (openbox: 16 px each with gaps and padding: 80 px in all).
caption_whole() {  # window id, name of the step
  local caption text width l t w h
  caption=$(xdotool getwindowname "$1")
  text=$(caption_text_width "$caption")
  read -r l t w h < <(outer "$1")
  shot "$2"
  convert "$shots/$2.png" -crop "${w}x40+${l}+${t}" +repage "$shots/$2-title.png"
  [ "$w" -ge $((text + 80)) ] || fail "$2: the window is $w px wide; its caption \"$caption\" needs $((text + 80))"
  echo "$2: \"$caption\" whole in $w px (text $text px)"
}

# ---- captions and viewers that cannot be started, in both languages
for lang in ja en; do
  start "$lang" "$work/nothing" box_sample.nc
  main=$(wait_window 'box_sample') || exit 1
  box=$(front_window "the fit question") || exit 1
  caption_whole "$box" "question_$lang"
  keys Return  # Yes: the work fitted to the program
  back_to_main "the fit question"
  for k in "alt+w e:clear_penki" "alt+w x:emphasis"; do
    keys ${k%%:*}
    dialog=$(front_window "${k#*:}") || exit 1
    caption_whole "$dialog" "${k#*:}_$lang"
    keys Escape
    back_to_main "${k#*:}"
  done
  # Each viewer: one box, its file named on standard error.
  for k in "F1:HELP/index.htm" "ctrl+p:tmp.png" "alt+n v:box_sample_verify.txt" "ctrl+F1:milvex.ini"; do
    step=${k%%:*}
    file=${k#*:}
    before=$(grep -c 'xdg-open' err.txt)
    keys $step
    if [ "$step" = ctrl+F1 ]; then  # the reminder before the editor starts
      front_window "the editor's reminder" >/dev/null || exit 1
      keys Return
    fi
    box=$(front_window "$step without a viewer") || exit 1
    within 50 grep -q "xdg-open.*$file\$" err.txt || fail "$step: no line for $file on standard error"
    case $lang in ja) caption=エラー ;; en) caption=Error ;; esac
    [ "$(xdotool getwindowname "$box")" = "$caption" ] || fail "$step: the box is \"$(xdotool getwindowname "$box")\""
    shot "not_started_${lang}_${step// /_}"
    keys Return
    back_to_main "the box of $step"
    [ "$(grep -c 'xdg-open' err.txt)" -eq $((before + 1)) ] || fail "$step: not one failure line"
  done
  # A stop signal while the box shows ends the program as at any other time.
  keys F1
  front_window "F1 before the stop signal" >/dev/null || exit 1
  kill -TERM "$app_pid"
  wait "$app_pid"
  status=$?
  app_pid=""
  [ "$status" -eq 143 ] || fail "exit code $status after SIGTERM with the box open (143 expected)"
done

# ---- a run that shows two files at its end (the holder lengths it found
# and the radius-offset alarm list), with no viewer: one box names both, a
# line on standard error each; the next viewer (F1) has its own box again
sed -e 's/^MEMORY D01=.*/MEMORY D01= 5.0,0.0/' -e 's/^PRE READ = .*/PRE READ = 0/' \
  -e 's/^CHECK RADIUS OFFSET = .*/CHECK RADIUS OFFSET = OPEN/' hanuc.ctl >notch.ctl
grep -q '^CHECK RADIUS OFFSET = OPEN' notch.ctl || fail "no CHECK RADIUS OFFSET in the sample controller"
sed 's/^ARBOR CHECK=.*/ARBOR CHECK=OUTPUT/' milvex.ini >needed.ini
grep -q '^ARBOR CHECK=OUTPUT' needed.ini || fail "no ARBOR CHECK in the sample settings"
# A notch narrower than the compensated tool (radius 5) raises the alarm.
printf '%%\nG90 G00 X0. Y-10. Z5.\nG01 Z-1. F300.\nG41 D1 G01 X0. Y0. F100.\nX4.\nY-3.\nX6.\nY0.\nX20.\nG40 X20. Y-10.\nG00 Z5.\nM30\n%%\n' >notch.nc
start en "$work/nothing" -I needed.ini -C notch.ctl -X4 "-D(100,80,0,0,0,-20)" notch.nc
main=$(wait_window 'notch\.nc') || exit 1
box=$(front_window "the run's end without a viewer") || exit 1
for file in notch_length.txt alarm.txt; do
  within 50 grep -q "xdg-open.*/$file\$" err.txt || fail "the run's end: no line for $file on standard error"
done
[ "$(xdotool getwindowname "$box")" = Error ] || fail "the run's end: the box is \"$(xdotool getwindowname "$box")\""
shot not_started_run_end
keys Return
back_to_main "the box of the run's end"
keys F1
front_window "F1 after the run" >/dev/null || exit 1
within 50 grep -q 'xdg-open.*HELP/index.htm$' err.txt || fail "F1 after the run: a second box of the run's end came first"
[ "$(grep -c 'could not start' err.txt)" -eq 3 ] || fail "not one line per file on standard error: $(cat err.txt)"
keys Return
back_to_main "the box of F1 after the run"
close_window "$main"

# ---- a stand-in viewer is started with the file, and no box shows; then
# the print of a window of the stored size and of a maximised one
start en "$stand_in_path" box_sample.nc
main=$(wait_window 'box_sample') || exit 1
front_window "the fit question" >/dev/null || exit 1
keys Return
back_to_main "the fit question"
for k in "F1:HELP/index.htm" "ctrl+p:tmp.png" "alt+n v:box_sample_verify.txt" "ctrl+F1:milvex.ini"; do
  keys ${k%%:*}
  [ "${k%%:*}" = ctrl+F1 ] && { front_window "the editor's reminder" >/dev/null || exit 1; keys Return; }
  within 50 grep -q "/${k#*:}\$\|^${k#*:}\$" opened.txt 2>/dev/null || fail "${k%%:*}: the viewer was not started with ${k#*:}"
  back_to_main "${k%%:*} with a viewer"
done
grep -q 'could not start' err.txt && fail "a box though the viewer started"

# The printed view: the drawn rectangle read back from the page (rendered at
# 96 dpi, the screen's), the image's own size from the PDF.
printed() {  # name of the step; prints "page-w page-h drawn-w drawn-h image-w image-h"
  local pw ph bw bh iw ih
  rm -f print.pdf
  keys alt+w p
  within 100 test -s print.pdf || fail "$1: no PDF printed"
  sleep 0.5
  pdftoppm -r 96 -png -singlefile print.pdf "$shots/$1" || fail "$1: the PDF cannot be read"
  read -r pw ph < <(convert "$shots/$1.png" -format '%w %h' info:)
  read -r bw bh < <(convert "$shots/$1.png" -fuzz 10% -trim -format '%w %h' info:)
  read -r iw ih < <(pdfimages -list print.pdf | awk 'NR > 2 && $3 == "image" { print $4, $5; exit }')
  echo "$pw $ph $bw $bh $iw $ih"
}
# Same within 2 px (the page's rounding).
near() { [ $(($1 - $2)) -le 2 ] && [ $(($2 - $1)) -le 2 ]; }
read -r pw ph bw bh iw ih < <(printed print_stored) || exit 1
echo "stored size: page ${pw}x${ph}, drawn ${bw}x${bh}, view ${iw}x${ih}"
[ "$pw" -gt "$ph" ] || fail "the page is not landscape"
near "$bw" "$iw" && near "$bh" "$ih" || fail "a view that fits is printed ${bw}x${bh}, not at its size ${iw}x${ih}"

wmctrl -i -r "$main" -b add,maximized_vert,maximized_horz
wide() { [ "$(xwininfo -id "$main" | sed -n 's/.*Width: *//p')" -gt 1500 ]; }
within 50 wide || fail "the main window was not maximised"
sleep 0.5
keys 0 f
read -r pw ph bw bh iw ih < <(printed print_maximised) || exit 1
echo "maximised: page ${pw}x${ph}, drawn ${bw}x${bh}, view ${iw}x${ih}"
[ "$iw" -gt "$((pw - 20))" ] || fail "the maximised view (${iw}x${ih}) fits the page anyway: nothing tested"
[ "$bw" -lt "$pw" ] && [ "$bh" -lt "$ph" ] || fail "the maximised view is printed ${bw}x${bh}, past the page"
# The whole view, smaller: its proportions kept, and it fills the printable
# width or height (the page's margins aside).
[ $((bw * ih - bh * iw)) -le $((2 * iw)) ] && [ $((bh * iw - bw * ih)) -le $((2 * iw)) ] ||
  fail "the view's proportions changed: ${iw}x${ih} printed ${bw}x${bh}"
[ "$bw" -ge $((pw * 9 / 10)) ] || [ "$bh" -ge $((ph * 9 / 10)) ] || fail "the view is printed small: ${bw}x${bh}"
close_window "$main"

# ---- the work save replaces the loaded work, after the question
timeout 300 env -u DISPLAY QT_QPA_PLATFORM=offscreen "$milvex" -X6 "-D(100,80,0,0,0,-30)" box_sample.nc -O box.dmf \
  >/dev/null 2>&1 || fail "the box could not be made"
before=$(stat -c %y box.dmf)
start ja "$stand_in_path" -D box.dmf
main=$(wait_window 'box.dmf') || exit 1
back_to_main "the start"
keys alt+w s
dialog=$(front_window "the save dialog") || exit 1
title=$(xdotool getwindowname "$dialog")
# The question is a window in front of the dialog.
question_in_front() { local a; a=$(other_active) && [ "$a" != "$dialog" ]; }
dialog_in_front() { [ "$(active)" = "$dialog" ]; }
keys Return
within 100 question_in_front || fail "Enter on the proposed name asked nothing"
caption_whole "$(active)" save_question
keys Escape  # No: back to the dialog, nothing saved
within 50 dialog_in_front || fail "No did not go back to the save dialog"
[ "$(stat -c %y box.dmf)" = "$before" ] && [ ! -e box.DMF ] || fail "No saved a file"
keys Return
within 100 question_in_front || fail "the second Enter asked nothing"
keys alt+y  # Yes
back_to_main "the save"
written() { [ "$(stat -c %y box.dmf)" != "$before" ]; }
within 100 written || fail "the loaded box.dmf was not replaced"
[ -z "$(ls | grep -v '^box.dmf$' | grep -i '^box\.dmf$')" ] || fail "a second file beside box.dmf: $(ls | grep -i '^box\.')"
case "$(xdotool getwindowname "$main")" in *box.dmf*) ;; *) fail "the title names $(xdotool getwindowname "$main")" ;; esac
# A stop signal while the question shows ends the program; nothing is saved.
before=$(stat -c %y box.dmf)
keys alt+w s
dialog=$(front_window "the second save dialog") || exit 1
keys Return
within 100 question_in_front || fail "the second save asked nothing"
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 143 ] || fail "exit code $status after SIGTERM at the replace question (143 expected)"
[ "$(stat -c %y box.dmf)" = "$before" ] || fail "the stop signal at the question saved the work"

# ---- a load that fails keeps the loaded work's name: the title and Save
head -c 300 box.dmf > trunc.dmf
truncated=$(md5sum < trunc.dmf)
start ja "$stand_in_path" -D box.dmf
main=$(wait_window 'box.dmf') || exit 1
back_to_main "the second start"
keys alt+w l
front_window "the load dialog" >/dev/null || exit 1
xdotool type --delay 20 "$work/trunc.dmf"
keys Return
named_box() { [ "$(xdotool getwindowname "$(active)")" = "Data error" ]; }
within 100 named_box || fail "the truncated file was not refused in a box"
keys Return
back_to_main "the refused load"
case "$(xdotool getwindowname "$main")" in
  *trunc*) fail "the title names the file that failed: $(xdotool getwindowname "$main")" ;;
  *box.dmf*) ;;
  *) fail "the title names $(xdotool getwindowname "$main")" ;;
esac
before=$(stat -c %y box.dmf)
keys alt+w s
dialog=$(front_window "the save after the refused load") || exit 1
keys Return
within 100 question_in_front || fail "Enter on the proposed name asked nothing after the refused load"
keys alt+y
back_to_main "the save after the refused load"
within 100 written || fail "the save after the refused load did not replace box.dmf"
[ "$(md5sum < trunc.dmf)" = "$truncated" ] || fail "the save overwrote the file that failed to load"
close_window "$main"
echo "captions whole, viewers reported, prints fitted, the loaded work saved in place (dialog \"$title\"), a failed load keeps the name"
