#!/usr/bin/env bash
# How unattended jobs end, run by the built program as a batch scheduler runs
# it: headless, under a time limit, in English (the UI text file beside it).
# Each row gives the exit code, a pattern (ERE) that standard error and one
# that the run log must hold, patterns that neither may hold, and files that
# must not be there afterwards (globs; /dev/shm/NAME stands for the row's
# shared work objects). Rows cover definition files that the settings name
# and that cannot be read, command lines refused without a display, a
# reference STL without a facet, NC alarms (also in a report and in an
# optimising run, and the cutting data's feeds), radius-offset interferences
# (said, and the run goes on), the cutting edge's length in both engines,
# programs that verify nothing (no start code,
# lines ended by CR alone, sub-program calls that find nothing), shared work names held by others
# or left by a dead owner, and SIGTERM sent to a running shared-memory batch
# and to an optimisation run (the signal rows wait for the objects or the
# temporaries to appear, then send it).
#   unattended_ends.sh <milvex> <source dir>
set -uo pipefail
milvex=$1
src=$2
base=$(mktemp -d)
share="MILVEXENDS$$"
cleanup() {
  rm -rf "$base"
  local f
  for f in /dev/shm/"$share"*; do [ -e "$f" ] && rm -f "$f"; done
}
trap cleanup EXIT
failures=0

# ---- Fixtures --------------------------------------------------------------------
mkdir "$base/fixture"
cd "$base/fixture"
cp "$src"/samples/* .
english="$(dirname "$milvex")/english/milvex.mes"
[ -f "$english" ] && cp "$english" .
printf '%%\nG00 X0. Y0. Z5.\nG01 Z-1. F300.\nX10.\nY10.\nG00 Z5.\nM30\n%%\n' > p.nc
# CHECK F0 = YES in the sample controller: a zero feed is an NC alarm.
printf '%%\nG00 X0. Y0. Z5.\nG01 X10. F0\nM30\n%%\n' > f0.nc
# A long program: a run that is still going when the signal comes.
{
  printf '%%\nG90 G00 X0. Y0. Z5.\nG01 Z-1. F300.\n'
  for i in $(seq 0 3999); do
    y=$(( (i % 800) / 10 )).$(( i % 10 ))
    if [ $((i % 2)) -eq 0 ]; then echo "X100. Y$y"; else echo "X0. Y$y"; fi
  done
  printf 'M30\n%%\n'
} > long.nc
# Settings that name definition files that cannot be read.
ini_with() { sed "s|^$1=.*|$1=$2|" milvex.ini > "$3"; grep -q "^$1=$2\$" "$3" || { echo "settings not prepared: $3"; exit 1; }; }
mkdir folder.ttl
head -c 4096 /dev/urandom > junk.ctl
printf 'solid nothing\nfacet\nendsolid nothing\n' > nofacet.stl
ini_with TOOL_TABLE nosuch.ttl ttl-missing.ini
ini_with TOOL_TABLE folder.ttl ttl-folder.ini
ini_with CONTROLLER_TABLE junk.ctl ctl-junk.ini
ini_with MACHINE_TABLE nosuch.mtl mtl-missing.ini
# SHARE MODE with a work name of this test's own (the first value of a key wins).
share_ini() { sed "s/^\[DMFdata\]/[DMFdata]\nSHARE MODE=YES\nSHARE NAME=$share$1/" milvex.ini > "$2"; }
share_ini S share.ini
share_ini U user.ini
share_ini D dead.ini
sed -i 's/^CUT-DATA=NO/CUT-DATA=YES/' share.ini
# A notch narrower than the compensated tool (radius 5): the interference of
# the radius offset goes to alarm.txt (CHECK RADIUS OFFSET = STOP+LIST).
sed -e 's/^MEMORY D01=.*/MEMORY D01= 5.0,0.0/' -e 's/^PRE READ = .*/PRE READ = 0/' hanuc.ctl > notch.ctl
printf '%%\nG90 G00 X0. Y-10. Z5.\nG01 Z-1. F300.\nG41 D1 G01 X0. Y0. F100.\nX4.\nY-3.\nX6.\nY0.\nX20.\nG40 X20. Y-10.\nG00 Z5.\nM30\n%%\n' > notch.nc
# The samples' D12 (radius 6) with T3 in a 4 mm wide slot: the corners of
# lines 7 and 8 interfere, and the unattended run says both and goes on.
printf '%%\nT3 M06\nG90 G00 X0. Y0. Z5.\nG01 Z-1. F300.\nG41 D12 G01 X10. Y10.\nX14.\nY30.\nX10.\nG40 X5. Y30.\nG00 Z5.\nM30\n%%\n' > d12.nc
# Programs that verify nothing: no start code under the sample controller
# (EOR = %), lines ended by CR alone, and sub-program calls that find
# nothing (an O number that the program does not hold, a file that is not
# there); one whose sub-program is there.
printf 'G90 G00 X0. Y0. Z5.\nG01 Z-1. F300.\nX10.\nM30\n' > nostart.nc
printf '%%\rG90 G00 X0. Y0. Z5.\rG01 Z-1. F300.\rX10.\rM30\r%%\r' > cr.nc
printf '%%\nG90 G00 X0. Y0. Z5.\nM98 P1234\nG01 Z-1. F300.\nX10.\nM30\n%%\n' > sub.nc
printf '%%\nG90 G00 X0. Y0. Z5.\nM98 <O9999>\nG01 Z-1. F300.\nX10.\nM30\n%%\n' > subfile.nc
printf '%%\nG90 G00 X0. Y0. Z5.\nM98 P100\nM30\nO100\nG01 Z-1. F300.\nX10.\nM99\n%%\n' > subfound.nc
# HEIGHT CHECK=YES: T2's cutting edge is 15 mm long, and line 6 cuts 20 mm
# deep along X from off the work (both engines name it).
ini_with "HEIGHT CHECK" YES height.ini
printf '%%\nG90 G54\nT2 M06\nG00 X-10. Y40. Z5. S3000 M03\nG01 Z-20. F300.\nX110.\nG00 Z50.\nM30\n%%\n' > edge.nc
# The compute-needed check of the holder lengths writes p_length.txt.
ini_with "ARBOR CHECK" OUTPUT needed.ini
ini_with "CREATE MODE(LENGTH)" APPEND needed-append.ini
sed -i 's/^ARBOR CHECK=.*/ARBOR CHECK=OUTPUT/' needed-append.ini
grep -q '^CUT-DATA=YES' share.ini || { echo "no CUT-DATA key in the sample settings"; exit 1; }
# Holders, tools and pitches that cannot be checked as written: arbor files
# that the tool table names and that cannot be read (the global one missing
# or a folder, a tool's own one missing), tools that a program calls and the
# table does not define (an empty or comment-only table, only T1, MAX
# MAGAZINE below the pocket, a MAGAZINE 00 line that ends the reading), tool
# sizes that are no sizes (also words where a size should be) or no possible
# shape, a machine rate or time that is no number, arbor files that define no
# arbor (empty, of another kind, an arbor line whose values are no sizes; one
# with a line to skip before its arbor keeps it), work pitches as large as the
# work, and settings pitches that are no pitch.
printf '%%\nG21 G17 G40 G49 G80 G90\nG54\nT2 M06\nG00 X50. Y40. S3000 M03\nG43 Z5. H2\nG01 Z-60. F100.\nG00 Z50.\nM30\n%%\n' > t2.nc
sed 's/^T2 M06/T4 M06/; s/H2$/H4/' t2.nc > t4.nc
mkdir folder.atl
sed 's/^ATL .*/ATL nosuch.atl/' atc.ttl > atl-missing.ttl
sed 's/^ATL .*/ATL folder.atl/' atc.ttl > atl-folder.ttl
sed 's/^\(MAGAZINE 02 .*\)$/\1\n ATL nosuch2.atl/' atc.ttl > atl-tool.ttl
ini_with TOOL_TABLE atl-missing.ttl atl-missing.ini
ini_with TOOL_TABLE atl-folder.ttl atl-folder.ini
: > empty.ttl
printf '# no tools yet\n#\n' > comments.ttl
printf 'ATL bt40.atl\nMAGAZINE 01 BALL 10, 25 LENGTH 45\n' > only-t1.ttl
sed 's/^MAGAZINE 02 /MAGAZINE 00\nMAGAZINE 02 /' atc.ttl > magazine-00.ttl
ini_with "MAX MAGAZINE" 3 magazine-3.ini
for size in 1e999 1e20 1e39 nan -6 0; do sed "s/^MAGAZINE 02 BALL 6,/MAGAZINE 02 BALL $size,/" atc.ttl > "size$size.ttl"; done
grep -q '^MAGAZINE 02 BALL 0,' size0.ttl || { echo "tool sizes not prepared"; exit 1; }
for v in nan inf abc NaN; do sed "s/^MAGAZINE 02 BALL 6, 15/MAGAZINE 02 BALL 6, $v/" atc.ttl > "length-$v.ttl"; done
sed 's/^\(MAGAZINE 02 BALL 6, 15 .*\)LENGTH 40/\1LENGTH nan/' atc.ttl > stick-nan.ttl
sed 's/^MAGAZINE 02 BALL 6, 15/MAGAZINE 02 BULL 16, 9, 40/' atc.ttl > bull-corner.ttl
grep -q '^MAGAZINE 02 BALL 6, NaN ' length-NaN.ttl && grep -q '^MAGAZINE 02 .*LENGTH nan' stick-nan.ttl &&
  grep -q '^MAGAZINE 02 BULL 16, 9, 40 ' bull-corner.ttl || { echo "tool sizes not prepared"; exit 1; }
sed 's/^RAPID(X) = .*/RAPID(X) = abc/' brask.mtl > rapid-abc.mtl
sed 's/^TOOL CHANGE TIME = .*/TOOL CHANGE TIME = abc/' brask.mtl > change-abc.mtl
grep -q '^TOOL CHANGE TIME = abc$' change-abc.mtl || { echo "change-abc.mtl not prepared"; exit 1; }
: > empty.atl
head -c 4096 /dev/urandom > junk.atl
{ echo 'HOLDER BT40'; cat bt40.atl; } > mixed.atl
echo 'ARBOR 40, abc' > badline.atl
for a in empty junk mixed badline; do sed "s/^ATL .*/ATL $a.atl/" atc.ttl > "atl-$a.ttl"; done
sed 's/^\(MAGAZINE 02 .*\)$/\1\n ATL empty.atl/' atc.ttl > atl-tool-empty.ttl
for v in inf nan abc; do ini_with "PITCH(WORK)" "$v" "pitch-$v.ini"; done
ini_with "PITCH(WORK)" 1000 pitch-1000.ini
ini_with "PITCH(WORK)" 1e308 pitch-huge.ini
# A starting tool (the tool table's I line, or pocket 1 without one) that
# the table does not define, and holder lines of the tool table whose values
# are no sizes (a tool's own, the global one).
sed 's/^I 1$/I 13/' atc.ttl > start-13.ttl
printf 'ATL bt40.atl\nMAGAZINE 02 BALL 6, 15 LENGTH 40\n' > start-none.ttl
printf '%%\nG21 G17 G40 G49 G80 G90\nG54\nT8 M06\nG00 X50. Y40. S3000 M03\nG43 Z5. H8\nG01 Z-60. F100.\nG00 Z50.\nM30\n%%\n' > t8.nc
for v in abc gap neg inf; do
  case $v in abc) a='25, abc, 40, 20' ;; gap) a='25, , 40, 20' ;; neg) a='25, -30, 40, 20' ;; inf) a='25, 1e999, 40, 20' ;; esac
  sed "s/^ ARBOR 25, 30, 40, 20$/ ARBOR $a/" atc.ttl > "arbor-$v.ttl"
done
sed 's/^ATL bt40.atl$/ARBOR 40, abc/' atc.ttl > arbor-global.ttl
grep -q '^I 13$' start-13.ttl && grep -q '^ ARBOR 25, , 40, 20$' arbor-gap.ttl && grep -q '^ARBOR 40, abc$' arbor-global.ttl ||
  { echo "starting tools and holder lines not prepared"; exit 1; }
printf 'solid ramp\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 100 0 0\nvertex 100 80 -5\nendloop\nendfacet\nendsolid ramp\n' > ramp.stl

run_program() {
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout "$1" "$milvex" "${@:2}" >out.txt 2>err.txt
}
MILVEX_DEBUG_LOG="$base/fixture-trace.txt" run_program 60 -X6 "-D(20,20,0,0,0,-5)" p.nc -O w.dmf ||
  { echo "the fixture work was not made"; cat err.txt; exit 1; }
# A build without a display library has no window to stay open in.
headless=0
grep -q '^plat_backend_init headless$' "$base/fixture-trace.txt" && headless=1
# M100 of the sample controller creates probe.end and pauses the run until
# the file is deleted (nobody deletes it here).
printf '%%\nG00 X0. Y0. Z5.\nG01 Z-1. F300.\nX10.\nM100\nY10.\nM30\n%%\n' > wait.nc
rm -f milvex.log out.txt err.txt probe.end
box='-D(100,80,0,0,0,-20)'

# Reports and optimised runs that stop before the end of their program. The
# controller's CODE CHECK refuses a word with two decimal points (at line 3 of
# dp.nc, line 5 of word5.nc); the sample's LIMIT 60% on T1 stops heavy.nc at
# line 6. Earlier outputs stand under the names: a report and an optimised
# program that a stopped job must not leave as they were / must keep.
sed 's/^CHECK F0 = YES/CHECK F0 = YES\nCODE CHECK = YES/' hanuc.ctl > dpcheck.ctl
grep -q '^CODE CHECK = YES' dpcheck.ctl || { echo "no CODE CHECK in dpcheck.ctl"; exit 1; }
printf '%%\nG90 G00 X0. Y0. Z10.\nG01 X1.2.3 F100\nM30\n%%\n' > dp.nc
printf '%%\nG90 G54\nT1 M06\nG00 X10. Y40. Z5. S3000 M03\nG01 X1.2.3 F100\nM30\n%%\n' > word5.nc
printf '%%\nG90 G54\nT1 M06\nG00 X-10. Y40. Z5. S3000 M03\nG01 Z-8. F300.\nX110.\nM30\n%%\n' > heavy.nc
echo stale > dp_verify.txt
echo stale > f0_verify.txt
echo earlier > heavy.ONC
echo earlier > word5.ONC
sed 's/^CUT-DATA=NO/CUT-DATA=YES/' milvex.ini > cutdata.ini

# ---- The rows --------------------------------------------------------------------
# name ; exit ; standard error (ERE) ; run log (ERE) ; neither may hold (ERE, "" none) ;
# not left behind (globs) ; before (setup word, "-" none) ; arguments
# Setup words: nodisplay (no display and no display platform either: the
# window system would fail), user (an object of the work name that another
# user holds), dead (one that a killed owner left), term-shm / term-tmp
# (SIGTERM once the shared objects / the optimised output's temporaries exist),
# and, in a program with a window, term-idle / term-paused (SIGTERM to an
# attended start once its job is done and it waits for its user / once its
# run has paused for a wait file).
cases=$(cat <<TABLE
ttl-missing ;1 ;TOOL_TABLE=nosuch\.ttl - The definition file could not be read ;TOOL_TABLE=nosuch\.ttl - The definition file ; ;o.dmf ;- ;-I ttl-missing.ini -X6 $box p.nc -O o.dmf
ttl-folder  ;1 ;TOOL_TABLE=folder\.ttl - The definition file could not be read ;TOOL_TABLE=folder\.ttl - The definition file ; ;o.dmf ;- ;-I ttl-folder.ini -X6 $box p.nc -O o.dmf
ctl-junk    ;1 ;CONTROLLER_TABLE=junk\.ctl - The definition file could not be read ;CONTROLLER_TABLE=junk\.ctl - The definition ; ;o.dmf ;- ;-I ctl-junk.ini -X6 $box p.nc -O o.dmf
mtl-missing ;1 ;MACHINE_TABLE=nosuch\.mtl - The definition file could not be read ;MACHINE_TABLE=nosuch\.mtl - The definition ; ;p_verify.txt ;- ;-I mtl-missing.ini -V6 p.nc
ttl-x7      ;1 ;TOOL_TABLE=nosuch\.ttl - ;TOOL_TABLE=nosuch\.ttl - ; ;p.ONC p.ONC.tmp* ;- ;-I ttl-missing.ini -X7 $box p.nc
ttl-workop  ;0 ; ; ;definition file ;w.dmf.tmp* ;- ;-I ttl-missing.ini -D w.dmf -XR1 -O r.dmf
ttl-given   ;1 ;folder\.ttl - The definition file could not be read ;folder\.ttl - The definition ; ;o.dmf ;- ;-T folder.ttl -X6 $box p.nc -O o.dmf
atl-missing ;1 ;atl-missing\.ttl\(4\) ATL nosuch\.atl - The definition file could not be read ;atl-missing\.ttl\(4\) ATL nosuch\.atl - The definition ;interfered ;o.dmf ;- ;-I atl-missing.ini -X6 -D(100,80,0,0,0,-80) t2.nc -O o.dmf
atl-folder  ;1 ;atl-folder\.ttl\(4\) ATL folder\.atl - The definition file could not be read ;ATL folder\.atl - The definition ;interfered ;o.dmf ;- ;-I atl-folder.ini -X6 -D(100,80,0,0,0,-80) t2.nc -O o.dmf
atl-tool    ;1 ;atl-tool\.ttl\([0-9]+\) ATL nosuch2\.atl - The definition file could not be read ;ATL nosuch2\.atl - The definition ;interfered ;o.dmf ;- ;-T atl-tool.ttl -X6 -D(100,80,0,0,0,-80) t2.nc -O o.dmf
atl-found   ;0 ;t2\.nc\(7\) - Arbor interfered ;t2\.nc\(7\) - Arbor interfered ;Attachment|definition file ; ;- ;-X6 -D(100,80,0,0,0,-80) t2.nc -O o.dmf
ttl-empty   ;1 ;empty\.ttl - The tool table defines no tool ;empty\.ttl - The tool table defines no tool ; ;o.dmf ;- ;-T empty.ttl -X6 $box p.nc -O o.dmf
ttl-comment ;1 ;comments\.ttl - The tool table defines no tool ;comments\.ttl - The tool table defines no ; ;o.dmf ;- ;-T comments.ttl -X6 $box t2.nc -O o.dmf
tool-absent ;1 ;t2\.nc\(4\) - T2 is not defined in the tool table ;t2\.nc\(4\) - T2 is not defined ; ; ;- ;-T only-t1.ttl -X6 $box t2.nc -O o.dmf
tool-max    ;1 ;atc\.ttl\([0-9]+\) - MAGAZINE 04 is no pocket of the magazine \(1 to 3\) ;t4\.nc\(4\) - T4 is not defined in the tool table ; ; ;- ;-I magazine-3.ini -X6 $box t4.nc -O o.dmf
tool-m00    ;1 ;magazine-00\.ttl\([0-9]+\) - MAGAZINE 00 is no pocket ;t2\.nc\(4\) - T2 is not defined in the tool table ; ; ;- ;-T magazine-00.ttl -X6 $box t2.nc -O o.dmf
size-inf    ;1 ;size1e999\.ttl\([0-9]+\) - T2: the diameter 1e999 is no size of a tool ;t2\.nc\(4\) - T2 is not defined ; ; ;- ;-T size1e999.ttl -X6 $box t2.nc -O o.dmf
size-1e20   ;1 ;size1e20\.ttl\([0-9]+\) - T2: the diameter 1e20 is no size of a tool ;t2\.nc\(4\) - T2 is not defined ; ; ;- ;-T size1e20.ttl -X6 $box t2.nc -O o.dmf
size-1e39   ;1 ;size1e39\.ttl\([0-9]+\) - T2: the diameter 1e39 is no size of a tool ;t2\.nc\(4\) - T2 is not defined ; ; ;- ;-T size1e39.ttl -X6 $box t2.nc -O o.dmf
size-nan    ;1 ;sizenan\.ttl\([0-9]+\) - T2: the diameter nan is no size of a tool ;t2\.nc\(4\) - T2 is not defined ; ; ;- ;-T sizenan.ttl -X6 $box t2.nc -O o.dmf
length-nan  ;1 ;length-nan\.ttl\([0-9]+\) - T2: the cutting length nan is no size of a tool ;t2\.nc\(4\) - T2 is not defined ; ; ;- ;-T length-nan.ttl -X6 $box t2.nc -O o.dmf
length-inf  ;1 ;length-inf\.ttl\([0-9]+\) - T2: the cutting length inf is no size of a tool ;t2\.nc\(4\) - T2 is not defined ; ; ;- ;-T length-inf.ttl -X6 $box t2.nc -O o.dmf
length-abc  ;1 ;length-abc\.ttl\([0-9]+\) - T2: the cutting length abc is no size of a tool ;t2\.nc\(4\) - T2 is not defined ; ; ;- ;-T length-abc.ttl -X6 $box t2.nc -O o.dmf
length-NaN  ;1 ;length-NaN\.ttl\([0-9]+\) - T2: the cutting length NaN is no size of a tool ;t2\.nc\(4\) - T2 is not defined ; ; ;- ;-T length-NaN.ttl -X6 $box t2.nc -O o.dmf
stick-nan   ;1 ;stick-nan\.ttl\([0-9]+\) - T2: the length below the holder nan is no size of a tool ;t2\.nc\(4\) - T2 is not defined ; ; ;- ;-T stick-nan.ttl -X6 $box t2.nc -O o.dmf
bull-corner ;1 ;bull-corner\.ttl\([0-9]+\) - T2: the corner radius 9 is larger than the tool's radius 8 ;t2\.nc\(4\) - T2 is not defined ; ; ;- ;-T bull-corner.ttl -X6 $box t2.nc -O o.dmf
size-neg    ;1 ;size-6\.ttl\([0-9]+\) - T2: the diameter -6 is no size of a tool ;t2\.nc\(4\) - T2 is not defined ; ; ;- ;-T size-6.ttl -X6 $box t2.nc -O o.dmf
size-zero   ;1 ;size0\.ttl\([0-9]+\) - T2: the diameter 0 is no size of a tool ;t2\.nc\(4\) - T2 is not defined ; ; ;- ;-T size0.ttl -X6 $box t2.nc -O o.dmf
start-13    ;1 ;p\.nc\(3\) - T13, the tool table's starting tool, is not defined in the tool table ;p\.nc\(3\) - T13, the tool table's starting tool ; ; ;- ;-T start-13.ttl -X6 $box p.nc -O o.dmf
start-none  ;1 ;p\.nc\(3\) - T1, the tool table's starting tool, is not defined ;p\.nc\(3\) - T1, the tool table's starting ; ; ;- ;-T start-none.ttl -X6 $box p.nc -O o.dmf
start-fast  ;1 ;p\.nc\(3\) - T13, the tool table's starting tool, is not defined ;p\.nc\(3\) - T13, the tool table's starting ; ; ;- ;-T start-13.ttl -X6f $box p.nc -O o.dmf
start-v6    ;1 ;p\.nc\(3\) - T13, the tool table's starting tool, is not defined ;p\.nc\(3\) - T13, the tool table's starting ; ; ;- ;-T start-13.ttl -V6 p.nc
start-change;0 ; ; ;not defined ; ;- ;-T start-13.ttl -X6 $box t2.nc -O o.dmf
arbor-abc   ;1 ;arbor-abc\.ttl\(28\) - T8: ARBOR 25, abc, 40, 20: abc is no size of a holder. the tool is taken as not defined ;t8\.nc\(4\) - T8 is not defined in the tool table ;interfered ; ;- ;-T arbor-abc.ttl -X6 -D(100,80,0,0,0,-80) t8.nc -O o.dmf
arbor-gap   ;1 ;arbor-gap\.ttl\(28\) - T8: ARBOR 25, , 40, 20: a size of the holder is missing. the tool is taken ;t8\.nc\(4\) - T8 is not defined ;interfered ; ;- ;-T arbor-gap.ttl -X6 -D(100,80,0,0,0,-80) t8.nc -O o.dmf
arbor-neg   ;1 ;arbor-neg\.ttl\(28\) - T8: ARBOR 25, -30, 40, 20: -30 is no size of a holder ;t8\.nc\(4\) - T8 is not defined ;interfered ; ;- ;-T arbor-neg.ttl -X6 -D(100,80,0,0,0,-80) t8.nc -O o.dmf
arbor-inf   ;1 ;arbor-inf\.ttl\(28\) - T8: ARBOR 25, 1e999, 40, 20: 1e999 is no size of a holder ;t8\.nc\(4\) - T8 is not defined ;interfered ; ;- ;-T arbor-inf.ttl -X6 -D(100,80,0,0,0,-80) t8.nc -O o.dmf
arbor-global;1 ;arbor-global\.ttl\(4\) - ARBOR 40, abc: abc is no size of a holder. the tools that take this holder are taken as not defined ;t2\.nc\(4\) - T2 is not defined ;interfered ; ;- ;-T arbor-global.ttl -X6 -D(100,80,0,0,0,-80) t2.nc -O o.dmf
arbor-found ;0 ;t8\.nc\(7\) - Tool side ;t8\.nc\(7\) - Tool side ;not defined|no size ; ;- ;-X6 -D(100,80,0,0,0,-80) t8.nc -O o.dmf
rapid-abc   ;0 ;rapid-abc\.mtl\(6\) - RAPID\(X\) = abc is no usable value. 10000 is kept ;rapid-abc\.mtl\(6\) - RAPID\(X\) = abc is no ; ; ;- ;-M rapid-abc.mtl -X6 $box t2.nc -O o.dmf
change-abc  ;0 ;change-abc\.mtl\(5\) - TOOL CHANGE TIME = abc is no usable value. 1 is kept ;change-abc\.mtl\(5\) - TOOL CHANGE TIME = abc is no ; ; ;- ;-M change-abc.mtl -X6 $box t2.nc -O o.dmf
atl-empty   ;1 ;atl-empty\.ttl\(4\) ATL empty\.atl - The ATL-file defines no arbor ;atl-empty\.ttl\(4\) ATL empty\.atl - The ATL-file defines no arbor ;interfered ;o.dmf ;- ;-T atl-empty.ttl -X6 -D(100,80,0,0,0,-80) t2.nc -O o.dmf
atl-junk    ;1 ;atl-junk\.ttl\(4\) ATL junk\.atl - The ATL-file defines no arbor ;junk\.atl\(1\) - .* is no arbor line ;interfered ;o.dmf ;- ;-T atl-junk.ttl -X6 -D(100,80,0,0,0,-80) t2.nc -O o.dmf
atl-badline ;1 ;badline\.atl\(1\) - ARBOR 40, abc: abc is no size of a holder ;atl-badline\.ttl\(4\) ATL badline\.atl - The ATL-file defines no arbor ;interfered ;o.dmf ;- ;-T atl-badline.ttl -X6 -D(100,80,0,0,0,-80) t2.nc -O o.dmf
atl-tool-emp;1 ;atl-tool-empty\.ttl\([0-9]+\) ATL empty\.atl - The ATL-file defines no arbor ;ATL empty\.atl - The ATL-file defines ;interfered ;o.dmf ;- ;-T atl-tool-empty.ttl -X6 -D(100,80,0,0,0,-80) t2.nc -O o.dmf
atl-mixed   ;0 ;mixed\.atl\(1\) - HOLDER BT40 is no arbor line. it is skipped ;t2\.nc\(7\) - Arbor interfered ;Attachment|defines no arbor ; ;- ;-T atl-mixed.ttl -X6 -D(100,80,0,0,0,-80) t2.nc -O o.dmf
pitch-1000  ;1 ;^milvex: The work box - The pitch \(1000 mm\) leaves fewer than two cells along the work's shorter side \(80 mm\) ;fewer than two cells ;-inf|-500000 ;o.dmf ;- ;-I pitch-1000.ini -X6 -D(100,80,0,0,0,-30) box_sample.nc -O o.dmf
pitch-stl   ;1 ;^milvex: .*ramp\.stl - The pitch \(1000 mm\) leaves fewer than two cells along the work's shorter side \(80 mm\) ;ramp\.stl - The pitch \(1000 mm\) leaves ; ;o.dmf ;- ;-I pitch-1000.ini -X6 -D ramp.stl p.nc -O o.dmf
pitch-huge  ;1 ;^milvex: The work box - The pitch \(1e\+308 mm\) leaves fewer than two cells ;fewer than two cells ;-inf ;o.dmf ;- ;-I pitch-huge.ini -X6 -D(100,80,0,0,0,-30) box_sample.nc -O o.dmf
pitch-inf   ;0 ;pitch-inf\.ini - PITCH\(WORK\)=inf is no pitch. 1 mm is taken ;pitch-inf\.ini - PITCH\(WORK\)=inf is no pitch ; ; ;- ;-I pitch-inf.ini -X6 -D(100,80,0,0,0,-30) box_sample.nc -O o.dmf
pitch-nan   ;0 ;pitch-nan\.ini - PITCH\(WORK\)=nan is no pitch. 1 mm is taken ;pitch-nan\.ini - PITCH\(WORK\)=nan is no pitch ; ; ;- ;-I pitch-nan.ini -X6 -D(100,80,0,0,0,-30) box_sample.nc -O o.dmf
pitch-abc   ;0 ;pitch-abc\.ini - PITCH\(WORK\)=abc is no pitch. 1 mm is taken ;pitch-abc\.ini - PITCH\(WORK\)=abc is no pitch ; ; ;- ;-I pitch-abc.ini -X6 -D(100,80,0,0,0,-30) box_sample.nc -O o.dmf
pitch-tiny  ;1 ;^milvex: Work Size: Memory over! Try again!$ ;Work Size: Memory over! ; ;o.dmf ;- ;-X6 -P(0.0001,0.0001) -D(100,80,0,0,0,-30) box_sample.nc -O o.dmf
pitch-cmd   ;1 ;-P\(1e308,1e308\) - the pitch and the move step must be below 1000000 mm ;-P\(1e308,1e308\) - the pitch and the move ;above 0 ;o.dmf ;- ;-X6 -P(1e308,1e308) -D(100,80,0,0,0,-30) box_sample.nc -O o.dmf
no-amount   ;1 ;-XON - an offset amount in mm expected ;-XON - an offset amount ;open (the|a) display ;x.dmf ;nodisplay ;-D w.dmf -XON -O x.dmf
far-amount  ;1 ;-XOZ1e9 - the offset amount must lie within -1000000 to 1000000 mm ;-XOZ1e9 - the offset amount must lie ;open (the|a) display|expected ;x.dmf ;nodisplay ;-D w.dmf -XOZ1e9 -O x.dmf
unknown-sw  ;1 ;-Q - unknown switch ;-Q - unknown switch ;open (the|a) display ;o.dmf ;nodisplay ;-X6 -Q p.nc -O o.dmf
rotate-6    ;1 ;-XR6 - unknown batch or work operation ;-XR6 - unknown batch ;open (the|a) display ;x.dmf ;nodisplay ;-D w.dmf -XR6 -O x.dmf
letter      ;1 ;-X6q - unknown letters behind ;-X6q - unknown letters ;open (the|a) display ;o.dmf ;nodisplay ;-X6q p.nc -O o.dmf
shift-inf   ;1 ;-XMS\(inf,0,0\) - three numbers ;-XMS\(inf,0,0\) - three numbers ;open (the|a) display ;x.dmf ;nodisplay ;-D w.dmf -XMS(inf,0,0) -O x.dmf
shift-huge  ;1 ;-XMS\(1e308,0,0\) - each of x, y and z must lie within ;-XMS\(1e308,0,0\) - each of x ;open (the|a) display|three numbers ;x.dmf ;nodisplay ;-D w.dmf -XMS(1e308,0,0) -O x.dmf
shift-1e7   ;1 ;-XMS\(1e7,0,0\) - each of x, y and z must lie within -1000000 to 1000000 mm ;-XMS\(1e7,0,0\) - each of x ;open (the|a) display|three numbers ;x.dmf ;nodisplay ;-D w.dmf -XMS(1e7,0,0) -O x.dmf
start-huge  ;1 ;-S\(1e308,0,0\) - each of x, y and z must lie within ;-S\(1e308,0,0\) - each of x ;open (the|a) display|three numbers ;o.dmf ;nodisplay ;-X6 -S(1e308,0,0) $box p.nc -O o.dmf
start-1e7   ;1 ;-S\(1e7,0,0\) - each of x, y and z must lie within -1000000 to 1000000 mm ;-S\(1e7,0,0\) - each of x ;open (the|a) display|three numbers ;o.dmf ;nodisplay ;-X6 -S(1e7,0,0) $box p.nc -O o.dmf
box-1e7     ;1 ;-D\(1e7,80,0,0,0,-30\) - each of x, y and z must lie within -1000000 to 1000000 mm ;-D\(1e7,80,0,0,0,-30\) - each of x ;Memory over|open (the|a) display|six numbers ;o.dmf ;nodisplay ;-X6 -D(1e7,80,0,0,0,-30) box_sample.nc -O o.dmf
shift-fine  ;0 ; ; ;open (the|a) display ; ;- ;-D w.dmf -XMS(1e5,0,0) -O x.dmf
stl-nofacet ;1 ;nofacet\.stl: Data Destroyed ;nofacet\.stl: Data Destroyed ; ;d.dmf ;- ;-D w.dmf -K nofacet.stl -XD+0.1h -O d.dmf
nc-alarm    ;0 ;f0\.nc\(3\) - . ;f0\.nc\(3\) - . ; ; ;- ;-X6 $box f0.nc -O o.dmf
alarm-fit   ;0 ;f0\.nc\(3\) - . ;f0\.nc\(3\) - . ; ;o.dmf ;- ;-X6 f0.nc -O o.dmf
needed      ;0 ; ;p\.nc\$ ; ;*.tmp[0-9]* ;- ;-I needed.ini -X6 $box p.nc -O o.dmf
needed-app  ;0 ; ;p\.nc\$ ; ;*.tmp[0-9]* ;earlier ;-I needed-append.ini -X6 $box p.nc -O o.dmf
needed-dir  ;1 ;p_length\.txt could not be written ;p_length\.txt could not be written ; ;*.tmp[0-9]* p_length.txt.tmp* ;lengthdir ;-I needed.ini -X6 $box p.nc -O o.dmf
alarm-list  ;0 ;^milvex: notch\.nc\([0-9]+\) - INTERFERENCE IN RADIUS\(5\.000\) OFFSET$ ;notch\.nc\([0-9]+\) - INTERFERENCE IN RADIUS\(5\.000\) OFFSET ; ;*.tmp[0-9]* ;- ;-C notch.ctl -X6 $box notch.nc -O o.dmf
radius-d12  ;0 ;^milvex: d12\.nc\(7\) - INTERFERENCE IN RADIUS\(6\.000\) OFFSET$ ;d12\.nc\(7\) - INTERFERENCE IN RADIUS\(6\.000\) OFFSET ; ;*.tmp[0-9]* ;- ;-X6 -D(100,80,0,0,0,-30) d12.nc -O o.dmf
radius-fast ;0 ;^milvex: d12\.nc\(7\) - INTERFERENCE IN RADIUS\(6\.000\) OFFSET$ ;d12\.nc\(7\) - INTERFERENCE IN RADIUS\(6\.000\) OFFSET ; ;*.tmp[0-9]* ;- ;-X6f -D(100,80,0,0,0,-30) d12.nc -O o.dmf
edge-step   ;0 ;^milvex: edge\.nc\(6\) - Cut in an invalid part of tool length\.$ ;edge\.nc\(6\) - Cut in an invalid part of tool length ; ;*.tmp[0-9]* ;- ;-I height.ini -X6 -D(100,80,0,0,0,-30) edge.nc -O o.dmf
edge-fast   ;0 ;^milvex: edge\.nc\(6\) - Cut in an invalid part of tool length\.$ ;edge\.nc\(6\) - Cut in an invalid part of tool length ; ;*.tmp[0-9]* ;- ;-I height.ini -X6f -D(100,80,0,0,0,-30) edge.nc -O o.dmf
no-start    ;1 ;^milvex: nostart\.nc\(4\) - Start Code\(%\) is Not Found !$ ;nostart\.nc\(4\) - Start Code\(%\) is Not Found ; ; ;- ;-X6 $box nostart.nc -O o.dmf
no-start-v6 ;1 ;^milvex: nostart\.nc\(4\) - Start Code\(%\) is Not Found !$ ;nostart\.nc\(4\) - Start Code ; ; ;- ;-V6 nostart.nc
cr-only     ;1 ;^milvex: cr\.nc - The program has no line end that the reader takes \(its lines end in CR alone\) ;cr\.nc - The program has no line end ; ;o.dmf ;- ;-X6 $box cr.nc -O o.dmf
cr-only-v6  ;1 ;^milvex: cr\.nc - The program has no line end that the reader takes ;cr\.nc - The program has no line end ; ;cr_verify.txt ;- ;-V6 cr.nc
sub-missing ;1 ;^milvex: sub\.nc\(3\) - The sub-program O1234 that the block calls was not found ;sub\.nc\(3\) - The sub-program O1234 that ; ; ;- ;-X6 $box sub.nc -O o.dmf
sub-fast    ;1 ;^milvex: sub\.nc\(3\) - The sub-program O1234 that the block calls was not found ;sub\.nc\(3\) - The sub-program O1234 that ; ; ;- ;-X6f $box sub.nc -O o.dmf
sub-v6      ;1 ;^milvex: sub\.nc\(3\) - The sub-program O1234 that the block calls was not found ;sub\.nc\(3\) - The sub-program O1234 that ; ; ;- ;-V6 sub.nc
sub-file    ;1 ;^milvex: subfile\.nc\(3\) - The sub-program O9999 that the block calls was not found ;subfile\.nc\(3\) - The sub-program O9999 ; ; ;- ;-X6 $box subfile.nc -O o.dmf
sub-found   ;0 ; ;subfound\.nc\$ ;not found ; ;- ;-X6 $box subfound.nc -O o.dmf
alarm-ldir  ;1 ;alarm\.txt could not be written ;alarm\.txt could not be written ; ;*.tmp[0-9]* ;alarmdir ;-C notch.ctl -X6 $box notch.nc -O o.dmf
alarm-v6    ;0 ;f0\.nc\(3\) - . ;f0\.nc\(3\) - . ; ; ;- ;-V6 f0.nc
share-user  ;0 ;^\$ ;${share}U - shared work name in use. not shared ;Memory over ; ;user ;-I user.ini -X6 $box p.nc -O o.dmf
share-dead  ;0 ;^\$ ;p\.nc\$ ;in use|Memory over ;/dev/shm/${share}D* ;dead ;-I dead.ini -X6 $box p.nc -O o.dmf
term-share  ;143 ;(long\.nc - The run|The program) was ended by SIGTERM ;(long\.nc - The run|The program) was ended by SIGTERM ; ;o.dmf /dev/shm/${share}S* *.tmp[0-9]* ;term-shm ;-I share.ini -X6 $box long.nc -O o.dmf
term-idle   ;143 ;The program was ended by SIGTERM ;The program was ended by SIGTERM ; ; ;term-idle ;-X4 p.nc -O o.dmf
term-paused ;143 ;wait\.nc - The run was ended by SIGTERM ;wait\.nc - The run was ended by SIGTERM ; ;o.dmf ;term-paused ;-X4 $box wait.nc -O o.dmf
term-opt    ;143 ;SIGTERM ;(long\.nc - The run|The program) was ended by SIGTERM ; ;long.ONC long.TXT *.tmp[0-9]* /dev/shm/${share}S* ;term-tmp ;-I share.ini -X7 $box long.nc
report-alarm;0 ;^milvex: dp\.nc\(3\) - 9th - Double decimal points!$ ;dp\.nc\(3\) - 9th - Double decimal ; ;*.tmp[0-9]* ;- ;-C dpcheck.ctl -V6 dp.nc
report-after;0 ;^milvex: f0\.nc\(3\) - Zero Feedrate!$ ;f0\.nc\(3\) - Zero Feedrate! ; ;*.tmp[0-9]* ;- ;-X6 -VA $box f0.nc -O o.dmf
x7-overload ;1 ;heavy\.nc - The optimised run stopped at line 6 before ;heavy\.nc\(6\) - Too heavy.* - The optimised run stopped at line 6 ; ;o.dmf *.tmp[0-9]* ;- ;-I cutdata.ini -X7 $box heavy.nc -O o.dmf
x7-word     ;1 ;word5\.nc - The optimised run stopped at line 5 before ;word5\.nc\(5\) - 9th - Double decimal points! - The optimised ; ;o.dmf *.tmp[0-9]* ;- ;-C dpcheck.ctl -X7 $box word5.nc -O o.dmf
x7-fit      ;1 ;f0\.nc - The optimised run stopped at line 3 before ;f0\.nc\(3\) - Zero Feedrate! ; ;f0.ONC *.tmp[0-9]* ;- ;-X7 f0.nc
x7-cutdata  ;0 ;^\$ ;profile_comp\.nc\$ ; ;*.tmp[0-9]* ;- ;-I cutdata.ini -X7 profile_comp.nc
TABLE
)

fail() {
  echo "FAIL $name: $1"
  case_failed=1
}

# Waits (up to a minute) until a file of the glob exists; true when it does.
wait_for() {
  local i f
  for i in $(seq 1 600); do
    for f in $1; do [ -e "$f" ] && return 0; done
    sleep 0.1
  done
  return 1
}

# Starts the program, sends SIGTERM once a file of the glob exists, and waits
# (bounded) for its end; the exit code in $status.
run_and_terminate() {
  local glob=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$milvex" "$@" >out.txt 2>err.txt &
  local pid=$! i
  wait_for "$glob" || fail "nothing of $glob appeared"
  kill -TERM "$pid" 2>/dev/null
  for i in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "did not end within a minute of SIGTERM"
    kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid"
  status=$?
}

while IFS=';' read -r name code errpattern logpattern forbidden absent before args; do
  name=$(echo "$name" | xargs)
  [ -n "$name" ] || continue
  code=$(echo "$code" | xargs)
  errpattern=$(echo "$errpattern" | sed 's/^ *//;s/ *$//')
  logpattern=$(echo "$logpattern" | sed 's/^ *//;s/ *$//')
  forbidden=$(echo "$forbidden" | sed 's/^ *//;s/ *$//')
  before=$(echo "$before" | xargs)
  case_failed=0
  dir="$base/$name"
  cp -r "$base/fixture" "$dir"
  cd "$dir"
  read -r -a argv <<< "$args"
  status=0
  other=""
  if [ "$headless" -eq 1 ] && { [ "$before" = term-idle ] || [ "$before" = term-paused ]; }; then
    echo "skip $name: this program has no window to wait in"; cd "$base"; continue
  fi
  case "$before" in
    user)
      # Another user's object of the work name (root can make one; others skip).
      if [ "$(id -u)" -ne 0 ]; then echo "skip $name: needs root to make an object of another user"; cd "$base"; continue; fi
      other="/dev/shm/${share}U_TOP"
      : > "$other" && chown 65534:65534 "$other" && chmod 600 "$other"
      ;;
    dead) : > "/dev/shm/${share}D_TOP"; : > "/dev/shm/${share}D_TOPC" ;;
    earlier) echo "earlier results" > p_length.txt ;;
    lengthdir) mkdir -p p_length.txt/inside ;;
    alarmdir) mkdir -p alarm.txt/inside ;;
  esac
  case "$before" in
    nodisplay)
      env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 "$milvex" "${argv[@]}" >out.txt 2>err.txt || status=$?
      ;;
    term-shm) run_and_terminate "/dev/shm/${share}S_TOP" "${argv[@]}" ;;
    term-tmp) run_and_terminate "long.ONC.tmp*" "${argv[@]}" ;;
    term-idle) run_and_terminate "o.dmf" "${argv[@]}" ;;
    term-paused) run_and_terminate "probe.end" "${argv[@]}" ;;
    *) run_program 120 "${argv[@]}" || status=$? ;;
  esac
  if [ "$status" -eq 124 ]; then
    fail "did not end"
  elif [ "$status" -ne "$code" ]; then
    fail "exit code $status, expected $code"; sed 's/^/    err: /' err.txt
  fi
  if [ "$errpattern" = '^$' ]; then
    [ ! -s err.txt ] || { fail "standard error not empty"; sed 's/^/    err: /' err.txt; }
  elif [ -n "$errpattern" ]; then
    grep -Eq -- "$errpattern" err.txt || { fail "no standard-error line /$errpattern/"; sed 's/^/    err: /' err.txt; }
  fi
  # Every line of an unattended job's standard error carries the program's
  # prefix, the lines of boxes that nobody answers among them (an attended
  # start on the offscreen platform also hears from the toolkit).
  case "$before" in
    term-idle | term-paused) ;;
    *)
      if grep -vq '^milvex: ' err.txt; then
        fail "a standard-error line without the prefix"; grep -v '^milvex: ' err.txt | sed 's/^/    err: /'
      fi
      ;;
  esac
  if [ -n "$logpattern" ]; then
    grep -Eq -- "$logpattern" milvex.log 2>/dev/null || { fail "no run-log line /$logpattern/"; sed 's/^/    log: /' milvex.log 2>/dev/null; }
    # Every line of the run log is one dated line.
    if grep -Evq '^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}|^$' milvex.log 2>/dev/null; then
      fail "a run-log line without its date"; sed 's/^/    log: /' milvex.log
    fi
  fi
  if [ -n "$forbidden" ]; then
    if cat err.txt milvex.log 2>/dev/null | grep -Eq -- "$forbidden"; then
      fail "/$forbidden/ said"; cat err.txt milvex.log 2>/dev/null | sed 's/^/    /'
    fi
  fi
  for g in $absent; do
    for f in $g; do [ -e "$f" ] && fail "$f left behind"; done
  done
  if [ -n "$other" ]; then
    [ -e "$other" ] || fail "another user's object was removed"
    rm -f "$other"
  fi
  if [ "$case_failed" -eq 1 ]; then failures=$((failures + 1)); else echo "ok   $name"; fi
  cd "$base"
done <<< "$cases"

# The result files hold the run's needed lengths, after the earlier results
# when appending; a folder in the file's place stays as it was.
check_results() {
  name=$1
  case_failed=0
  local r="$base/$1/p_length.txt"
  [ -d "$base/$1" ] || return 0
  if [ "$2" = folder ]; then
    [ -d "$r/inside" ] || fail "the folder in the result file's place was changed"
  else
    grep -q '^p\.nc$' "$r" 2>/dev/null && grep -q 'Length=' "$r" || fail "p_length.txt holds no result"
    [ "$2" = append ] && { [ "$(head -1 "$r")" = "earlier results" ] || fail "the earlier results were not kept"; }
  fi
  [ "$case_failed" -eq 1 ] && failures=$((failures + 1))
  return 0
}
check_results needed new
check_results needed-app append
check_results needed-dir folder
name=alarm-list
case_failed=0
grep -q '^INTERFERENCE IN RADIUS(5.000) OFFSET$' "$base/alarm-list/alarm.txt" 2>/dev/null || fail "alarm.txt lists no interference"
[ -d "$base/alarm-ldir/alarm.txt/inside" ] || { name=alarm-ldir; fail "the folder in alarm.txt's place was changed"; }
[ "$case_failed" -eq 1 ] && failures=$((failures + 1))

# The report of a program stopped by an NC alarm holds what the check pass
# gathered up to the alarm's line, also when it follows the run (-VA); an
# optimised run that stopped keeps the earlier optimised program, and its
# cutting data ends at the stopping line; a finished run's cutting data gives
# each record the feed that the optimised program writes for its move (the
# removal-rate limit of T3 lowers the arc of line 34 below the feed table's).
ends_check() {
  name=$1
  case_failed=0
  [ -d "$base/$1" ] || return 0
  cd "$base/$1"
  case $1 in
    report-alarm)
      grep -q stale dp_verify.txt && fail "the earlier report was left"
      grep -Eq '^ File size .* 3 lines$' dp_verify.txt || fail "the report does not end at the alarm's line 3" ;;
    report-after)
      # The run said the alarm; the report after it holds the program up to it.
      [ "$(grep -c 'Zero Feedrate' err.txt)" -eq 1 ] || fail "the alarm was not said once"
      grep -q stale f0_verify.txt && fail "the earlier report was left"
      grep -Eq '^ File size .* 3 lines$' f0_verify.txt || fail "the report does not end at the alarm's line 3" ;;
    x7-overload)
      [ "$(cat heavy.ONC)" = earlier ] || fail "the earlier optimised program was not kept"
      [ "$(tail -1 heavy.TXT)" = "%" ] && [ "$(grep -c '^N6(' heavy.TXT)" -gt 0 ] || fail "the cutting data does not reach line 6"
      grep -q '^N[7-9](' heavy.TXT && fail "the cutting data goes past the stop"
      grep -q 'the cutting data heavy\.TXT holds the moves up to there' milvex.log || fail "nothing says the cutting data was kept" ;;
    radius-d12 | radius-fast)
      # The run went on past the first interference: the second is said too,
      # in its own line, and the work was saved.
      grep -q '^milvex: d12\.nc(8) - INTERFERENCE IN RADIUS(6\.000) OFFSET$' err.txt || fail "the interference of line 8 was not said"
      grep -q 'd12\.nc(8) - INTERFERENCE IN RADIUS(6\.000) OFFSET$' milvex.log || fail "the run log lacks the interference of line 8"
      [ -s o.dmf ] || fail "the work was not saved" ;;
    x7-word) [ "$(cat word5.ONC)" = earlier ] || fail "the earlier optimised program was not kept" ;;
    x7-cutdata)
      python3 - <<'PY' || fail "a cutting-data record's output feed is not the optimised program's"
import re, sys
onc = [l for l in open('profile_comp.ONC') if 'J-11.0' in l and l.startswith('G02')]
written = {int(re.search(r'F(\d+)', l).group(1)) for l in onc if 'F' in l}
records = {int(m.group(1)) for l in open('profile_comp.TXT') if l.startswith('N34(')
           for m in [re.search(r'F(\d+)\)$', l.strip())] if m}
print('written', sorted(written), 'recorded', sorted(records))
sys.exit(0 if written and records == written else 1)
PY
      ;;
  esac
  cd "$base"
  [ "$case_failed" -eq 1 ] && failures=$((failures + 1))
  return 0
}
for row in radius-d12 radius-fast report-alarm report-after x7-overload x7-word x7-cutdata; do ends_check "$row"; done

# ---- Displays that cannot be opened ----------------------------------------------
# A display that is named and not there (an X display number without a
# server, the X platform asked for with no display named, a Wayland socket
# that does not exist): the jobs that need no window run without one and
# write their result, with none of the toolkit's own complaints; -X5 and -V5,
# which show their run in a window, and a start for the window end with 1
# and the reason on standard error and in the run log. A build without a
# display library has no display to try (its refusals are the next block's).
#   name ; environment ; exit ; standard error and run log (ERE) ; written ; arguments
absent_x=
for n in $(seq 190 260); do
  grep -q "X11-unix/X$n\$" /proc/net/unix 2>/dev/null || [ -e "/tmp/.X11-unix/X$n" ] || { absent_x=":$n"; break; }
done
absent_wayland="milvex-nowhere-$$"
no_display_rows=$(cat <<TABLE
x-x6      ;DISPLAY=$absent_x ;0 ;p\.nc\$ ;n.dmf ;-X6 $box p.nc -O n.dmf
x-x7      ;DISPLAY=$absent_x ;0 ;p\.nc\$ ;p.ONC ;-X7 $box p.nc
x-v6      ;DISPLAY=$absent_x ;0 ; ;p_verify.txt ;-V6 p.nc
x-workop  ;DISPLAY=$absent_x ;0 ; ;r.dmf ;-D w.dmf -XR1 -O r.dmf
x-x5      ;DISPLAY=$absent_x ;1 ;cannot open the display $absent_x. -X6 runs the same job without a window ; ;-X5 $box p.nc -O n.dmf
x-v5      ;DISPLAY=$absent_x ;1 ;cannot open the display $absent_x. -V6 writes the same report without a window ; ;-V5 p.nc
x-window  ;DISPLAY=$absent_x ;1 ;cannot open the display $absent_x\$ ; ;p.nc
xcb-x6    ;QT_QPA_PLATFORM=xcb ;0 ;p\.nc\$ ;n.dmf ;-X6 $box p.nc -O n.dmf
xcb-x5    ;QT_QPA_PLATFORM=xcb ;1 ;cannot open a display: none is named.*-X6 runs the same job without a window ; ;-X5 $box p.nc -O n.dmf
xcb-bare  ;QT_QPA_PLATFORM=xcb ;1 ;cannot open a display: none is named ; ;
wl-x6     ;WAYLAND_DISPLAY=$absent_wayland ;0 ;p\.nc\$ ;n.dmf ;-X6 $box p.nc -O n.dmf
wl-v6     ;WAYLAND_DISPLAY=$absent_wayland ;0 ; ;p_verify.txt ;-V6 p.nc
wl-x5     ;WAYLAND_DISPLAY=$absent_wayland ;1 ;cannot open the display $absent_wayland. -X6 runs the same job ; ;-X5 $box p.nc -O n.dmf
TABLE
)
while IFS=';' read -r name setting code pattern written args; do
  name=$(echo "$name" | xargs)
  [ -n "$name" ] || continue
  name="nodisplay-$name"
  if [ "$headless" -eq 1 ]; then echo "skip $name: this program has no window"; continue; fi
  case_failed=0
  [ -n "$absent_x" ] || fail "no free X display number"
  read -r -a assignment <<< "$setting"
  code=$(echo "$code" | xargs)
  pattern=$(echo "$pattern" | sed 's/^ *//;s/ *$//')
  written=$(echo "$written" | xargs)
  dir="$base/$name"
  cp -r "$base/fixture" "$dir"
  cd "$dir"
  rm -f milvex.log
  read -r -a argv <<< "$args"
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${assignment[@]}" timeout 120 "$milvex" "${argv[@]}" \
    >out.txt 2>err.txt || status=$?
  [ "$status" -eq "$code" ] || fail "exit code $status, expected $code"
  if [ -n "$pattern" ]; then
    grep -Eq -- "$pattern" err.txt || [ "$code" -eq 0 ] || fail "standard error lacks /$pattern/"
    grep -Eq -- "$pattern" milvex.log 2>/dev/null || fail "the run log lacks /$pattern/"
  fi
  grep -Eiq 'qt\.qpa|platform plugin|could not connect|authori[sz]ation' err.txt && fail "the toolkit's own complaint on standard error"
  if [ -n "$written" ]; then
    [ -s "$written" ] || fail "$written not written"
  elif [ -e n.dmf ] || [ -e p_verify.txt ]; then
    fail "a result written"
  fi
  [ "$case_failed" -eq 1 ] && sed 's/^/    err: /' err.txt
  if [ "$case_failed" -eq 1 ]; then failures=$((failures + 1)); else echo "ok   $name"; fi
  cd "$base"
done <<< "$no_display_rows"

# ---- Builds without a window -----------------------------------------------------
# A program built without a display library refuses every start that is not
# unattended, whatever files it names: exit 1, the reason on standard error
# and in the run log, the settings file left as it was (never written).
#   name ; arguments
windowless_starts=$(cat <<'TABLE'
bare      ;
nc-file   ;p.nc
model     ;w.dmf
batch-x4  ;-X4 p.nc -O o.dmf
report-v  ;-V p.nc
TABLE
)
while IFS=';' read -r name args; do
  name=$(echo "$name" | xargs)
  [ -n "$name" ] || continue
  if [ "$headless" -eq 0 ]; then echo "skip windowless-$name: this program has a window"; continue; fi
  case_failed=0
  name="windowless-$name"
  dir="$base/$name"
  cp -r "$base/fixture" "$dir"
  cd "$dir"
  read -r -a argv <<< "$args"
  status=0
  MILVEX_DEBUG_LOG="$dir/trace.txt" run_program 60 "${argv[@]}" || status=$?
  [ "$status" -eq 1 ] || fail "exit code $status, expected 1"
  grep -q 'built without window support' err.txt || fail "no word of the missing window support on standard error"
  grep -q 'built without window support' milvex.log 2>/dev/null || fail "no word of the missing window support in the run log"
  grep -q '^cfg_write_settings$' trace.txt && fail "the settings were written"
  cmp -s milvex.ini "$base/fixture/milvex.ini" || fail "milvex.ini was changed"
  [ -e o.dmf ] && fail "o.dmf written"
  [ -e p_verify.txt ] && fail "p_verify.txt written"
  if [ "$case_failed" -eq 1 ]; then failures=$((failures + 1)); else echo "ok   $name"; fi
  cd "$base"
done <<< "$windowless_starts"

# Configuring the window build where no Qt 6 can be found fails and names the package.
if command -v cmake >/dev/null; then
  name=configure-no-qt
  case_failed=0
  status=0
  timeout 300 cmake -S "$src" -B "$base/no-qt" -DMILVEX_BUILD_GUI=ON -DMILVEX_BUILD_TESTS=OFF \
    -DMILVEX_BUILD_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >"$base/cmake.txt" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "the configure succeeded"
  grep -q 'qt6-base-dev' "$base/cmake.txt" || { fail "the message names no package"; sed 's/^/    /' "$base/cmake.txt" | tail -5; }
  if [ "$case_failed" -eq 1 ]; then failures=$((failures + 1)); else echo "ok   configure-no-qt"; fi
fi

[ "$failures" -eq 0 ] || { echo "$failures rows failed"; exit 1; }
echo "every unattended end as it should be"
