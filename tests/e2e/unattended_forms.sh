#!/usr/bin/env bash
# Every unattended form of the command line, run by the built program under a
# timeout: each batch kind and its letters, each work operation, the report
# forms, with and without an output file, with missing, damaged and
# unwritable files. For each form the table gives the exit code (0 a finished
# run, alarms included; 1 a job that could not be done as asked), a pattern
# that the run log must hold, and the files that must and must not be
# there afterwards. The interactive forms (-X1 to -X4) must stay open: they
# are ended by the test after their files are written.
set -uo pipefail
milvex=$1
src=$2
base=$(mktemp -d)
share="MILVEXFORMS$$"
trap 'rm -rf "$base" /dev/shm/"$share"*' EXIT
failures=0

# ---- Fixtures --------------------------------------------------------------------
mkdir "$base/fixture"
cd "$base/fixture"
cp "$src"/samples/* .
# The sample controller's look-ahead is not what is tested here; one form
# runs with it (stock.ctl) on a program that ends while compensating.
cp hanuc.ctl stock.ctl
sed -i 's/^PRE READ = .*/PRE READ = 0/' hanuc.ctl
printf '%%\nG00 X0. Y0. Z0.\nG41 D1 G01 X10. F100\nX20.\nG00 Z30.\nM30\n%%\n' > comp.nc
printf '%%\nG00 X0. Y0. Z5.\nG01 Z-1. F300.\nX10.\nY10.\nG00 Z5.\nM30\n%%\n' > p.nc
# CHECK F0 = YES in the sample controller: a zero feed is an alarm.
printf '%%\nG00 X0. Y0. Z5.\nG01 X10. F0\nM30\n%%\n' > f0.nc
# A settings file whose report folder is a file: the report cannot be written.
cp milvex.ini badreport.ini
sed -i -e 's/^Target_VERIFYdir=.*/Target_VERIFYdir=notadir/' -e 's/^NAMING MODE(VERIFY)=.*/NAMING MODE(VERIFY)=FIXED/' badreport.ini
echo "a file, not a folder" > notadir
# A folder where a program is named, and a program of binary bytes without a
# move (no work can be fitted to it).
mkdir folder.nc fixdir
# The optimised program of q.nc and the cutting data of c.nc cannot be
# written: a folder holds their names.
cp p.nc q.nc
cp p.nc c.nc
mkdir q.ONC c.TXT
sed 's/^CUT-DATA=NO/CUT-DATA=YES/' milvex.ini > cut.ini
# The first of two lock-step instances; the second never comes.
sed "s/^SYNC MODE=.*/SYNC MODE=SYNC\nSYNC TOTAL=2\nSYNC NO=1\nSHARE NAME=$share\nSYNC TIMEOUT=2/" milvex.ini > sync.ini
grep -q "^SHARE NAME=$share" sync.ini || { echo "no [Sync] section in the sample settings"; exit 1; }
# Reference models that are none: an empty file and one that is no STL.
: > empty.stl
echo "not a model" > junk.stl
# One vertical facet: no area seen from above, so no work.
printf 'solid w\nfacet normal 0 -1 0\nouter loop\nvertex 0 0 0\nvertex 20 0 0\nvertex 10 0 5\nendloop\nendfacet\nendsolid w\n' > wall.stl

run_program() {
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout "$1" "$milvex" "${@:2}" >out.txt 2>err.txt
}
run_program 60 -X6 "-D(20,20,0,0,0,-5)" p.nc -O w.dmf || { echo "the fixture work was not made"; exit 1; }
cp w.dmf m.dmf
head -c 200 w.dmf > damaged.dmf
# A model file whose two pitch doubles are 1e300: a finite far corner far
# beyond any coordinate the work may have.
cp w.dmf farpitch.dmf
printf '\x9c\x75\x00\x88\x3c\xe4\x37\x7e\x9c\x75\x00\x88\x3c\xe4\x37\x7e' | dd of=farpitch.dmf bs=1 seek=124 conv=notrunc 2>/dev/null
printf '%%\nG00 X0.\x01\x02\xff Y0.\nM30\n' > junk.nc
rm -f milvex.log out.txt err.txt
# A build without a window system has no display to stay open on: there the
# interactive forms are refused (exit 1, the reason on standard error) and
# write nothing.
# (A refused command line ends before any window system is asked for: the
# trace of a job that runs tells.)
MILVEX_DEBUG_LOG="$base/trace.txt" run_program 60 -X6 "-D(20,20,0,0,0,-5)" p.nc >/dev/null 2>&1
headless=0
grep -q '^plat_backend_init headless$' "$base/trace.txt" && headless=1
rm -f milvex.log out.txt err.txt
longname=$(printf 'a%.0s' $(seq 1 300)).nc

# ---- The forms -------------------------------------------------------------------
# /sys stands for a folder that may not be written (even by root).
# name ; exit code (or "open") ; run-log pattern (ERE, "" none) ; files written ; files not written ; arguments
# [; standard-error pattern]. Every row's standard error is free of the
# toolkit's own chatter, and its run log holds whole dated lines only. A
# failure (exit code 1) says on standard error what it says in the run log:
# the run-log pattern, or the row's own standard-error pattern when it has one.
cases=$(cat <<'TABLE'
x5        ;0   ;p\.nc$                       ;                 ;o.dmf          ;-X5 p.nc
x5f       ;0   ;p\.nc$                       ;o.dmf            ;               ;-X5f p.nc -O o.dmf
x5n       ;0   ;p\.nc$                       ;o.dmf            ;               ;-X5n p.nc -O o.dmf
x5nf      ;0   ;p\.nc$                       ;o.dmf            ;               ;-X5nf p.nc -O o.dmf
x5s       ;1   ;(slot |スロット)1             ;                 ;o.dmf          ;-X5s p.nc -O o.dmf
x5s2      ;1   ;(slot |スロット)2             ;                 ;o.dmf          ;-X5s2 p.nc -O o.dmf
x5-box    ;0   ;p\.nc$                       ;o.stl            ;               ;-X5 -D(20,20,0,0,0,-5) p.nc -O o.stl
x6        ;0   ;p\.nc$                       ;o.dmf            ;               ;-X6 p.nc -O o.dmf
x6f       ;0   ;p\.nc$                       ;o.stl            ;               ;-X6f p.nc -O o.stl,b
x6n       ;0   ;p\.nc$                       ;o.wrl            ;               ;-X6n p.nc -O o.wrl
x6-grid   ;0   ;p\.nc$                       ;o.wrl            ;               ;-X6 p.nc -O o.wrl,z
x6s3      ;1   ;(slot |スロット)3             ;                 ;o.dmf          ;-X6s3 p.nc -O o.dmf
x6-work   ;0   ;p\.nc$                       ;o.dmf            ;               ;-X6 -D w.dmf p.nc -O o.dmf
x6-lookah ;0   ;comp\.nc$                    ;o.dmf            ;               ;-X6 -C stock.ctl comp.nc -O o.dmf
v6-lookah ;0   ;                             ;comp_verify.txt  ;               ;-V6 -C stock.ctl comp.nc
x6-alarm  ;0   ;f0\.nc\(3\) - .               ;                 ;o.dmf          ;-X6 f0.nc -O o.dmf
x5-alarm  ;0   ;f0\.nc\(3\) - .               ;                 ;o.dmf          ;-X5 f0.nc -O o.dmf
x6-wrk-al ;0   ;f0\.nc\(3\) - .               ;o.dmf            ;               ;-X6 -D w.dmf f0.nc -O o.dmf
x7        ;0   ;p\.nc$                       ;p.ONC            ;               ;-X7 p.nc
x6-no-nc  ;1   ;none\.nc - .                 ;                 ;o.dmf          ;-X6 none.nc -O o.dmf
x6-nc-dir ;1   ;folder\.nc - .               ;                 ;o.dmf          ;-X6 folder.nc -O o.dmf
x6-junk   ;1   ;junk\.nc - .                 ;                 ;               ;-X6 junk.nc
x5-no-nc  ;1   ;none\.nc - .                 ;                 ;o.dmf          ;-X5 none.nc -O o.dmf
x6-nowork ;1   ;missing\.DMF - .             ;                 ;o.dmf          ;-X6 -D missing p.nc -O o.dmf
x6-broken ;1   ;damaged\.dmf - .             ;                 ;o.dmf          ;-X6 -D damaged.dmf p.nc -O o.dmf
x6-pitch  ;1   ;Data Destroyed!              ;                 ;o.dmf          ;-X6 -D farpitch.dmf p.nc -O o.dmf
x6-no-ttl ;1   ;missing\.ttl - .             ;                 ;o.dmf          ;-X6 -T missing.ttl p.nc -O o.dmf
x6-no-ctl ;1   ;missing\.CTL - .             ;                 ;o.dmf          ;-X6 -C missing p.nc -O o.dmf
x5-no-mtl ;1   ;missing\.MTL - .             ;                 ;o.dmf          ;-X5 -M missing p.nc -O o.dmf
x6-no-ini ;1   ;missing\.ini - .             ;                 ;o.dmf          ;-X6 -I missing.ini p.nc -O o.dmf
op-no-ini ;1   ;missing\.INI - .             ;                 ;r.dmf          ;-XR1 -I missing -D w.dmf -O r.dmf
v6-no-ttl ;1   ;missing\.ttl - .             ;                 ;p_verify.txt   ;-V6 -T missing.ttl p.nc
x6-memory ;1   ;Memory over                  ;                 ;o.dmf          ;-X6 -D(100000,100000,0,0,0,-5) -P(0.001,1) p.nc -O o.dmf
x6-unwrit ;1   ;(could not be saved|保存できません);                 ;notadir/o.dmf  ;-X6 p.nc -O notadir/o.dmf
x6-alone  ;1   ;NCプログラムが指定されていません;                 ;               ;-X6
x6-ini    ;1   ;NCプログラムが指定されていません;                 ;               ;-I milvex.ini -X6
x5-alone  ;1   ;NCプログラムが指定されていません;                 ;               ;-X5 -D w.dmf
x7-alone  ;1   ;NCプログラムが指定されていません;                 ;               ;-X7
x6-letter ;1   ;バッチ処理番号の後ろに不明な文字 ;                 ;o.dmf          ;-X6q p.nc -O o.dmf
x6-unknown;1   ;-Q - 不明なスイッチです        ;                 ;o.dmf          ;-X6 -Q p.nc -O o.dmf
x5-letter ;1   ;バッチ処理番号の後ろに不明な文字 ;                 ;o.dmf          ;-X5fs p.nc -O o.dmf
x-bare    ;1   ;不明なバッチ処理または被切削材の操作;                 ;               ;p.nc -X
x-unknown ;1   ;不明なバッチ処理             ;                 ;               ;p.nc -XP
x-long    ;1   ;不明なバッチ処理または被切削材の操作;                 ;               ;LONGNAME -X
offset-n  ;0   ;                             ;r.dmf            ;               ;-XON0.5 -D w.dmf -O r.dmf
offset-z  ;0   ;                             ;r.dmf            ;               ;-XOZ2-0.5 -D w.dmf -O r.dmf
offset-h  ;0   ;                             ;r.stl            ;               ;-XOH30.5 -D w.dmf -O r.stl
merge-h   ;0   ;                             ;r.dmf            ;               ;-XAH m.dmf -D w.dmf -O r.dmf
merge-l   ;0   ;                             ;r.dmf            ;               ;-XAL m.dmf -D w.dmf -O r.dmf
merge-mis ;1   ;missing\.dmf - .             ;                 ;r.dmf          ;-XAH missing.dmf -D(10,5,0,0,0,-2) -O r.dmf
move-s    ;0   ;                             ;r.dmf            ;               ;-XMS(1,2,3) -D w.dmf -O r.dmf
move-o    ;0   ;                             ;r.dmf            ;               ;-XMO(0,0,-10) -D w.dmf -O r.dmf
move-far  ;1   ;被切削材ファイルの範囲）を超える;                 ;r.dmf          ;-XMS(999999,0,0) -D w.dmf -O r.dmf
move-farO ;1   ;被切削材ファイルの範囲）を超える;                 ;r.dmf          ;-XMO(0,999999,0) -D w.dmf -O r.dmf
rotate-1  ;0   ;                             ;r.dmf            ;               ;-XR1 -D w.dmf -O r.dmf
rotate-2  ;0   ;                             ;r.dmf            ;               ;-XR2 -D w.dmf -O r.dmf
rotate-3  ;0   ;                             ;r.dmf            ;               ;-XR3 -D w.dmf -O r.dmf
mirror-4  ;0   ;                             ;r.dmf            ;               ;-XR4 -D w.dmf -O r.dmf
mirror-5  ;0   ;                             ;r.dmf            ;               ;-XR5 -D(10,5,0,0,0,-2) -O r.dmf
paint     ;0   ;                             ;r.dmf            ;               ;-XPP -D w.dmf -O r.dmf
unpaint   ;0   ;                             ;r.dmf            ;               ;-XPC -D w.dmf -O r.dmf
strip-pen ;0   ;                             ;r.dmf            ;               ;-XP2C -D w.dmf -O r.dmf
strip-all ;0   ;                             ;r.dmf            ;               ;-XPAC -D w.dmf -O r.dmf
differ    ;0   ;                             ;r.dmf            ;               ;-XD+0.1h -K m.dmf -D w.dmf -O r.dmf
differ-pen;0   ;                             ;r.dmf            ;               ;-XD-0.1n3k,0.5 -K m.dmf -D w.dmf -O r.dmf
op-no-out ;1   ;出力ファイル\(-O\)が指定されて;                 ;               ;-XR1 -D w.dmf
op-no-work;1   ;被切削材\(-D\)が指定されて   ;                 ;r.dmf          ;-XR1 -O r.dmf
op-badbox ;1   ;6つの数値                    ;                 ;a.dmf          ;-D(1,2,3) -XPP -O a.dmf
op-nowork ;1   ;missing\.DMF - .             ;                 ;r.dmf          ;-XR1 -D missing -O r.dmf
op-broken ;1   ;damaged\.dmf - .             ;                 ;r.dmf          ;-XPP -D damaged.dmf -O r.dmf
op-wall   ;1   ;Data Destroyed!              ;                 ;r.dmf          ;-XPP -D wall.stl -O r.dmf
op-pitch  ;1   ;farpitch\.dmf - .           ;                 ;r.stl          ;-XPP -D farpitch.dmf -O r.stl
op-memory ;1   ;Memory over                  ;                 ;r.dmf          ;-XPP -D(100000,100000,0,0,0,-5) -P(0.001,1) -O r.dmf
op-unwrit ;1   ;(could not be saved|保存できません);                 ;notadir/r.dmf  ;-XPP -D w.dmf -O notadir/r.dmf
op-badamt ;1   ;オフセット量                 ;                 ;r.dmf          ;-XONx -D w.dmf -O r.dmf
name-sw   ;1   ;-DPX1x - ファイル名がありません ;                 ;a.dmf -XPP.DMF ;-D w.dmf -DPX1x -XPP -O a.dmf
name-sw-t ;1   ;-T - ファイル名がありません  ;                 ;o.dmf          ;-X6 -T -C hanuc.ctl p.nc -O o.dmf
name-sw-k ;1   ;-K - ファイル名がありません  ;                 ;a.dmf          ;-K -XD+1h -D w.dmf -O a.dmf
mod-none  ;1   ;libkvmod2\.so               ;                 ;r.dmf          ;-D w.dmf -Xkvmod2 -O r.dmf
out-empty ;1   ;-O - ファイル名がありません  ;                 ;.DMF           ;-X6 p.nc -O ""
out-bare  ;1   ;-O - ファイル名がありません  ;                 ;.DMF           ;-X6 p.nc -O
out-dot   ;1   ;-O - フォルダではなく        ;                 ;..DMF .DMF     ;-X6 p.nc -O .
out-dir   ;1   ;-O - フォルダではなく        ;                 ;notadir.DMF    ;-XPP -D w.dmf -O fixdir
out-glued ;0   ;p\.nc$                      ;                 ;.DMF           ;-X6 p.nc -O GLUED_QUOTES
bad-pitch ;1   ;-P\(0\.5\) - 括弧内に2つ     ;                 ;o.dmf          ;-X6 -P(0.5) p.nc -O o.dmf
bad-pitch0;1   ;-P\(0,1\) - 精度と移動量     ;                 ;o.dmf          ;-X6 -P(0,1) p.nc -O o.dmf
bad-rect  ;1   ;-\(0,0,-5,10\) - 幅と高さ     ;                 ;o.dmf          ;-X6 -(0,0,-5,10) p.nc -O o.dmf
bad-font  ;1   ;-Fabc - フォントの高さ        ;                 ;r.dmf          ;-XR1 -Fabc -D w.dmf -O r.dmf
bad-tool  ;1   ;-T - カンマの後ろに工具番号   ;                 ;o.dmf          ;-X6 -T atc,abc p.nc -O o.dmf
bad-point ;1   ;-S\(1,2\) - 括弧内に3つ      ;                 ;o.dmf          ;-X6 -S(1,2) p.nc -O o.dmf
typed-ttl ;1   ;(：|: )nothere\.ttl - 定義ファイル;                 ;o.dmf          ;-X6 -T nothere.ttl p.nc -O o.dmf
typed-ctl ;1   ;(：|: )nothere\.CTL - 定義ファイル;                 ;o.dmf          ;-X6 -C nothere p.nc -O o.dmf
op-stderr ;1   ;nothere\.DMF - 被切削材データが存在しません;     ;a.dmf          ;-D nothere -XPP -O a.dmf
ref-none  ;1   ;(：|: )missing\.dmf - 被切削材データが存在しません;;a.dmf       ;-K missing.dmf -D(10,5,0,0,0,-2) -XD+1h -O a.dmf
ref-nostl ;1   ;(：|: )missing\.stl - 被切削材データが存在しません;;a.dmf       ;-K missing.stl -D(10,5,0,0,0,-2) -XD+1h -O a.dmf
ref-empty ;1   ;empty\.stl: Data Destroyed! ;                 ;a.dmf          ;-K empty.stl -D(10,5,0,0,0,-2) -XD+1h -O a.dmf
ref-junk  ;1   ;junk\.stl: Data Destroyed!  ;                 ;a.dmf          ;-K junk.stl -D(10,5,0,0,0,-2) -XD+1h -O a.dmf
ref-unset ;1   ;基準モデル\(-K\)が指定されて;                 ;a.dmf          ;-D(10,5,0,0,0,-2) -XD+1h -O a.dmf
x7-noopt  ;1   ;最適化出力を書き込めませんでした: q\.ONC;          ;               ;-X7 q.nc
x7-nocut  ;1   ;最適化出力を書き込めませんでした: c\.TXT;c.ONC      ;               ;-I cut.ini -X7 c.nc
sync-alone;1   ;p\.nc - 同期相手が2秒以内に到達しない;          ;o.dmf          ;-I sync.ini -X6 p.nc -O o.dmf
sync-x7   ;1   ;p\.nc - 同期相手が2秒以内に到達しない;          ;               ;-I sync.ini -X7 p.nc
ro-dmf    ;1   ;/sys/r\.dmf: 書き込み保護されています;               ;               ;-XPP -D w.dmf -O /sys/r.dmf
ro-stl    ;1   ;/sys/r\.stl: 書き込み保護されています;               ;               ;-X6 p.nc -O /sys/r.stl
nodir-dmf ;1   ;nodir/x\.dmf: フォルダーが存在しません;              ;               ;-X6 p.nc -O nodir/x.dmf
nodir-stl ;1   ;nodir/x\.stl: フォルダーが存在しません;              ;               ;-X6 p.nc -O nodir/x.stl
v6        ;0   ;                             ;p_verify.txt     ;               ;-V6 p.nc
v5        ;0   ;                             ;p_verify.txt     ;               ;-V5 p.nc
x6-v      ;0   ;p\.nc$                       ;p_verify.txt     ;               ;-X6 -V p.nc
x6-va     ;0   ;p\.nc$                       ;p_verify.txt     ;               ;-X6 -VA p.nc
x5-v5     ;0   ;p\.nc$                       ;p_verify.txt     ;               ;-X5 -V5 p.nc
x7-va     ;0   ;p\.nc$                       ;p_verify.txt     ;               ;-X7 -VA p.nc
v6-alarm  ;0   ;f0\.nc\(3\) - .               ;f0_verify.txt    ;               ;-V6 f0.nc
v6-no-nc  ;1   ;none\.nc - .                 ;                 ;               ;-V6 none.nc
v6-alone  ;1   ;NCプログラムが指定されていません;                 ;               ;-V6
v6-unwrit ;1   ;notadir/verify\.txt - .      ;                 ;               ;-I badreport.ini -V6 p.nc
x1        ;open;                             ;                 ;               ;-X1 p.nc
x2        ;open;                             ;o.dmf            ;               ;-X2 p.nc -O o.dmf
x3        ;open;                             ;o.dmf            ;               ;-X3 p.nc -O o.dmf
x3fn      ;open;                             ;o.dmf            ;               ;-X3fn p.nc -O o.dmf
x4        ;open;                             ;o.dmf            ;               ;-X4 p.nc -O o.dmf
va        ;open;                             ;p_verify.txt     ;               ;-VA p.nc
v         ;open;                             ;p_verify.txt     ;               ;-V p.nc
x4-v      ;open;                             ;p_verify.txt     ;               ;-X4n -V p.nc
TABLE
)

# What the window system's toolkit says by itself; and a run-log line: a date,
# then text without a second date, or an empty line.
toolkit_noise='QStandardPaths|propagateSizeHints|This plugin does not support|^qt\.|^Qt: |QXcbConnection|^Warning: '
log_date='[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}'
bad_log_lines() { grep -Ev "^($log_date|\$)" milvex.log; grep -E ".$log_date" milvex.log; }
trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }
fail() { echo "FAIL $name: $*"; failures=$((failures + 1)); case_failed=1; }

while IFS=';' read -r name code pattern written kept args errpattern; do
  name=$(trim "$name"); code=$(trim "$code"); pattern=$(trim "$pattern")
  written=$(trim "$written"); kept=$(trim "$kept"); args=$(trim "$args"); errpattern=$(trim "$errpattern")
  [ -n "$name" ] || continue
  case_failed=0
  dir="$base/$name"
  cp -r "$base/fixture" "$dir"
  cd "$dir"
  read -r -a argv <<< "${args//LONGNAME/$longname}"
  # One argument with its own quotes and a blank, as a shell passes '"my b.stl",b'.
  for i in "${!argv[@]}"; do [ "${argv[$i]}" = GLUED_QUOTES ] && argv[$i]='"my b.stl",b'; done
  status=0
  if [ "$code" = open ] && [ "$headless" -eq 1 ]; then
    run_program 120 "${argv[@]}" || status=$?
    [ "$status" -eq 1 ] || fail "exit code $status in a build without a window system, expected 1"
    grep -Eq 'built without window support|ウィンドウなしで作成' err.txt || fail "no word of the missing window support"
    kept="$kept $written"
    written=""
  elif [ "$code" = open ]; then
    # An interactive form stays open; it is ended once its files are there.
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$milvex" "${argv[@]}" >out.txt 2>err.txt &
    pid=$!
    for _ in $(seq 1 600); do  # up to a minute on a busy machine
      done_files=1
      for f in $written; do [ -s "$f" ] || done_files=0; done
      [ "$done_files" -eq 1 ] && break
      sleep 0.1
    done
    sleep 0.5
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid"; wait "$pid" 2>/dev/null
    else
      wait "$pid"; fail "ended by itself (exit code $?) instead of staying open"
    fi
  else
    run_program 120 "${argv[@]}" || status=$?
    if [ "$status" -eq 124 ]; then
      fail "did not end"
    elif [ "$status" -ne "$code" ]; then
      fail "exit code $status, expected $code"; sed 's/^/    /' err.txt
    fi
  fi
  if [ -n "$pattern" ]; then
    grep -Eq -- "$pattern" milvex.log 2>/dev/null || { fail "no run-log line /$pattern/"; sed 's/^/    log: /' milvex.log 2>/dev/null; }
  fi
  [ -z "$errpattern" ] && [ "$code" = 1 ] && errpattern=$pattern
  if [ -n "$errpattern" ]; then
    grep -Eq -- "$errpattern" err.txt || { fail "no standard-error line /$errpattern/"; sed 's/^/    err: /' err.txt; }
  fi
  if [ "$code" != open ] && grep -Eq "$toolkit_noise" err.txt; then
    fail "toolkit chatter on standard error"; grep -E "$toolkit_noise" err.txt | sed 's/^/    err: /'
  fi
  if [ -f milvex.log ] && [ -n "$(bad_log_lines)" ]; then
    fail "a run-log line that is not one dated line"; bad_log_lines | sed 's/^/    log: /'
  fi
  for f in $written; do [ -s "$f" ] || fail "$f not written"; done
  for f in $kept; do [ ! -e "$f" ] || fail "$f written"; done
  [ "$case_failed" -eq 1 ] || echo "ok   $name ($args)"
  cd "$base"
done <<< "$cases"

# The report holds the template's values for the program: its name, its lines
# (57 bytes, read to the M30 in line 7) and its 26 mm of feed moves.
for name in v va v6 v5 x6-v x6-va x5-v5 x7-va x4-v; do
  r="$base/$name/p_verify.txt"
  [ -s "$r" ] || continue
  grep -q 'NC program      : .*p\.nc' "$r" || { echo "FAIL $name: the report names no program"; failures=$((failures + 1)); }
  grep -Eq '^ Feed moves +: +26$' "$r" || { echo "FAIL $name: feed length in the report"; grep 'Feed moves' "$r"; failures=$((failures + 1)); }
  grep -Eq 'File size +: +57 bytes, +7 lines' "$r" || { echo "FAIL $name: size and lines in the report"; grep 'File size' "$r"; failures=$((failures + 1)); }
  grep -q '\$' "$r" && { echo "FAIL $name: a keyword was left in the report"; failures=$((failures + 1)); }
done

# The output named with its quotes glued into one argument is the
# little-endian STL of that name.
glued="$base/out-glued/my b.stl"
if [ ! -s "$glued" ] || [ "$(head -c 5 "$glued")" = solid ]; then
  echo "FAIL out-glued: no binary STL \"my b.stl\""; failures=$((failures + 1))
fi

# A report that cannot be written whole (a file size limit stands in for a
# full disk; its signal is ignored, so the write fails as on a full disk)
# leaves the earlier report as it was, new and appending alike, and fails the
# job with its line in the run log and on standard error.
for mode in NEW APPEND; do
  name="report-full-$mode"
  dir="$base/$name"
  cp -r "$base/fixture" "$dir"
  cd "$dir"
  sed -i "s/^CREATE MODE(VERIFY)=.*/CREATE MODE(VERIFY)=$mode/" milvex.ini
  echo "earlier report" > p_verify.txt
  status=0
  ( trap '' XFSZ; ulimit -f 1; run_program 60 -V6 p.nc ) || status=$?
  case_failed=0
  [ "$status" -eq 1 ] || fail "exit code $status, expected 1"
  [ "$(cat p_verify.txt)" = "earlier report" ] || fail "the earlier report was changed"
  grep -q 'p_verify\.txt - 加工情報を出力できません' milvex.log || fail "no run-log line"
  grep -q 'p_verify\.txt - 加工情報を出力できません' err.txt || fail "no standard-error line"
  ls | grep -q 'tmp[0-9]' && fail "a temporary file was left"
  [ "$case_failed" -eq 1 ] || echo "ok   $name"
  cd "$base"
done

# A lock-step run whose peer ends the synchronised runs (the control byte of
# the block set to 2, as an ending instance sets it) is cut short: exit 1, a
# dated reason on the program's line and on standard error, no work saved.
name=sync-peer-end
dir="$base/$name"
cp -r "$base/fixture" "$dir"
cd "$dir"
sed -i -e "s/^SHARE NAME=.*/SHARE NAME=${share}p/" -e 's/^SYNC TIMEOUT=.*/SYNC TIMEOUT=100/' sync.ini
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 120 "$milvex" -I sync.ini -X6 p.nc -O o.dmf \
  >out.txt 2>err.txt &
pid=$!
while kill -0 "$pid" 2>/dev/null; do
  [ -e "/dev/shm/${share}p" ] && printf '\x02' | dd of="/dev/shm/${share}p" bs=1 seek=2 conv=notrunc status=none
  sleep 0.05
done
status=0
wait "$pid" || status=$?
case_failed=0
[ "$status" -eq 1 ] || fail "exit code $status, expected 1"
grep -Eq "$log_date：p\.nc - 同期相手が加工を終了した" milvex.log || { fail "no run-log line"; cat milvex.log; }
grep -q 'p\.nc - 同期相手が加工を終了した' err.txt || fail "no standard-error line"
[ ! -e o.dmf ] || fail "the partly machined work was saved"
[ "$case_failed" -eq 1 ] || echo "ok   $name"
cd "$base"

# A program and a work found only in the program's own folder: the question
# whether that copy will do takes its default (yes), which is no failure.
progdir=$(dirname "$milvex")
own="e2e_own_$$"
cp "$base/fixture/p.nc" "$progdir/$own.nc"
cp "$base/fixture/w.dmf" "$progdir/$own.dmf"
mkdir "$base/own"
cd "$base/own"
cp "$base/fixture/milvex.ini" "$base/fixture/hanuc.ctl" "$base/fixture/atc.ttl" "$base/fixture/bt40.atl" \
  "$base/fixture/brask.mtl" .
status=0
run_program 120 -X6 -D "$own" "$own.nc" -O o.dmf || status=$?
rm -f "$progdir/$own.nc" "$progdir/$own.dmf"
[ "$status" -eq 0 ] || { echo "FAIL own-folder: exit code $status"; sed 's/^/    /' err.txt; failures=$((failures + 1)); }
[ -s o.dmf ] || { echo "FAIL own-folder: o.dmf not written"; failures=$((failures + 1)); }
cd "$base"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "every unattended form ended as expected"
