#!/usr/bin/env bash
# The dialogs of the real window in both languages (openbox on a virtual X
# display): each dialog is opened from its menu once in the Japanese
# interface and once in the English one (the UI text file that comes with
# the program in the start folder), and the part of it that must change with
# the language does: the Cancel button of the pitch, hand-tool, start-up,
# work-coordinate, offset and work-origin dialogs, the group labels of the
# last two and the toolkit's own texts in the file dialog,
# while the OK button beside Cancel, the same in both, shows that the two
# pictures line up; the pitch dialog's labels end before its edit boxes in
# both. The version window is shot in both for a look (it names the running
# system).
# Pictures go to $MILVEX_TEST_OUTPUT/milvex-english-dialogs for a look.
set -uo pipefail
milvex=$1
src=$2
for tool in Xvfb openbox xdotool import convert compare; do
  command -v "$tool" >/dev/null || { echo "$tool missing (scripts/setup installs it): English dialog test skipped"; exit 0; }
done
. "$src/tests/e2e/lib/window_test.bash"
window_test_begin "English dialog test" milvex-english-dialogs
cp "$src"/samples/{milvex.ini,atc.ttl,bt40.atl,hanuc.ctl,brask.mtl} .
sed -i 's/^VIEW_T=.*/VIEW_T=0/; s/^VIEW_P=.*/VIEW_P=0/' milvex.ini
english=$(dirname "$milvex")/english/milvex.mes
qt_translations=$(qtpaths6 --query QT_INSTALL_TRANSLATIONS 2>/dev/null || echo /usr/share/qt6/translations)
[ -f "$english" ] || fail "no English UI text file beside the program ($english)"

. "$src/tests/e2e/lib/x_display.bash"
x_start_display 1280x1000
x_start_openbox

# name | menu keys | Japanese title | English title | OK and Cancel buttons
# (left and top in dialog units, 50 x 14 each; "-" for no OK of the same
# text) | a label to compare too (left top width height, dialog units; "-"
# none): a group's title, or the toolkit's own "Look in:" of the file dialog
# (in Japanese where the toolkit's translation is installed)
rows="pitch|alt+o p|^ピッチの設定$|^Setting of Pitch$|10 104|70 104|-
tools|alt+o t|^各パラメータの設定$|^Tool Parameter$|10 144|70 144|-
startup|alt+o i|^起動時の状態設定$|^Initial Condition$|10 86|70 86|-
coordinates|alt+r w|^ワーク座標系の設定$|^Setting of Workpiece Coordinate$|160 188|220 188|-
offset|alt+w o|^ワークのオフセット$|^Offset$|-|90 88|4 2 90 10
origin|alt+w w|^ワーク座標原点基準による被切削材定義$|^Define Work by Origin Point$|62 212|142 212|4 2 100 10
files|alt+n s|^NCデータファイル$|^NC DATA FILE$|-|-|4 4 56 12
version|alt+h a|^バージョン/環境情報$|^Version/Environment$|-|-|-"

# crop in dialog units "left top width height" -> ImageMagick geometry in pixels.
pixels() { echo "$(($3 * 6 / 4))x$(($4 * 13 / 8))+$(($1 * 6 / 4))+$(($2 * 13 / 8))"; }
crop_du() { convert "$shots/$1.png" -crop "$(pixels $2)" +repage "$work/$3.png"; }
differing() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1; }

for lang in ja en; do
  if [ "$lang" = en ]; then cp "$english" .; fi
  env MILVEX_DEBUG_LOG="$work/debug.log" timeout 300 "$milvex" '-D(100,80,0,0,0,-30)' >out.txt 2>err.txt &
  app_pid=$!
  if [ "$lang" = ja ]; then
    x_skip_if_windowless 300 'NCデータ' "program built without a display library: skipped"
    main=$(wait_window 'NCデータ') || exit 1
  else
    main=$(wait_window 'Not Selected') || exit 1
  fi
  while IFS='|' read -r name keys ja_title en_title ok cancel group; do
    title=$ja_title
    [ "$lang" = en ] && title=$en_title
    xdotool windowfocus --sync "$main" 2>/dev/null
    xdotool key --delay 100 $keys
    dlg=$(wait_window "$title") || fail "$lang: no $name dialog from $keys"
    # The dialog shows its controls a moment after its window maps: the
    # picture is taken once two in a row are the same.
    import -window "$dlg" "$work/now.png" 2>/dev/null
    for _ in $(seq 50); do
      sleep 0.2
      mv "$work/now.png" "$work/prev.png"
      import -window "$dlg" "$work/now.png" 2>/dev/null
      [ "$(differing prev now)" = 0 ] && break
    done
    cp "$work/now.png" "$shots/$lang-$name.png"
    xdotool windowfocus --sync "$dlg" 2>/dev/null
    xdotool key Escape
    within 50 no_window "$title" || fail "$lang: the $name dialog stayed open"
  done <<<"$rows"
  close_window "$main"
  rm -f milvex.mes
done

# The pitch dialog's labels end before its edit boxes in both languages: the
# strip between them (dialog units 130 to 134, from the first row to the
# last) is all one colour, so no label runs on under its edit.
for lang in ja en; do
  colours=$(convert "$shots/$lang-pitch.png" -crop "$(pixels 130 8 4 82)" +repage -format %k info:)
  [ "$colours" = 1 ] || fail "$lang: a label of the pitch dialog runs on under its edit box ($colours colours between them)"
done
echo "pitch: the labels clear the edit boxes in both languages"

# The region (dialog units) of dialog $1's two pictures: the number of
# pixels in which the languages differ.
languages_differ() {
  crop_du "ja-$1" "$2" ja-part
  crop_du "en-$1" "$2" en-part
  differing ja-part en-part
}
while IFS='|' read -r name keys ja_title en_title ok cancel group; do
  if [ "$ok" != - ]; then
    [ "$(languages_differ "$name" "$ok 50 14")" = 0 ] || fail "$name: the OK buttons of the two languages do not line up"
  fi
  label=$group
  [ "$name" = files ] && [ ! -f "$qt_translations/qtbase_ja.qm" ] && label=-
  for part in "Cancel button|${cancel:+$cancel 50 14}" "label|$label"; do
    what=${part%%|*} region=${part#*|}
    case $region in -* | "") continue ;; esac
    d=$(languages_differ "$name" "$region")
    [ "$d" != 0 ] || fail "$name: the $what reads the same in English as in Japanese"
    echo "$name: the $what changes with the language ($d pixels)"
  done
done <<<"$rows"
