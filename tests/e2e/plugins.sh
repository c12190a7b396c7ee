#!/usr/bin/env bash
# The built program drives one plug-in module of each kind from its command
# line (the test modules are put on the library search path):
#  1. a machined work is saved in the save module's format (-O name.grd);
#  2. that file is loaded by the load module (-D name.grd), changed by the
#     modification module (-Xkvmod) and saved again: every height one lower;
#  3. a bare work argument with the load module's suffix is the work, and a
#     modification module that is not loaded is a job that could not be done:
#     a run-log line, no output;
#  4. an NC program with the reader's suffix is read by the reader module;
#  5. the editor module follows the selected program and is driven to the
#     lines of the run, and closes the editor at the end;
#  6. a library search path with an empty item (a trailing ':') still finds
#     the modules of its absolute items, never one in the current folder,
#     and the start-up trace says which item was left out.
set -euo pipefail
milvex=$1
src=$2
plugins=$(cd "$(dirname "$milvex")" && pwd)/test_plugins/drive
[ -f "$plugins/libkvload.so" ] || { echo "no test modules in $plugins"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src"/samples/* "$work"/
cd "$work"
# run [-fails] arguments: the job ends with 0 (with -fails: with 1, a job
# that could not be done).
run() {
  local status=0 expected=0
  [ "$1" = -fails ] && { expected=1; shift; }
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH="${search_path:-$plugins}" \
    KVTEST_TRACE_LOG="$work/trace.txt" timeout 300 "$milvex" "$@" >out.txt 2>err.txt || status=$?
  [ "$status" -eq "$expected" ] || { echo "exit code $status for $*"; cat err.txt; exit 1; }
}
header() { head -n 1 "$1"; }
# The heights of a grid file, one a line.
heights() { tail -n +2 "$1" | tr ' ' '\n' | grep -v '^$'; }

# 1. Machined and saved through the save module.
run -X6 "-D(100,80,0,0,0,-30)" box_sample.nc -O box.grd
[ -s box.grd ] || { echo "box.grd not written"; cat milvex.log; exit 1; }
case $(header box.grd) in "GRID 0.000 0.000 -30.000 100.000 80.000 "*) ;; *) echo "box.grd: $(header box.grd)"; exit 1 ;; esac
heights box.grd | awk '$1 < -0.5 { cut = 1 } END { exit !cut }' || { echo "box.grd: nothing was machined"; exit 1; }
grep -q 'SAVEWORK(' trace.txt || { echo "the save module was not called"; cat trace.txt; exit 1; }

# 2. Loaded, lowered and saved: every height one lower, same grid.
run -D box.grd -Xkvmod -O lower.grd
[ -s lower.grd ] || { echo "lower.grd not written"; cat milvex.log; exit 1; }
grep -q 'GETWORKSIZE(0.0)' trace.txt && grep -q 'LOADWORK(' trace.txt || { echo "the load module was not called"; cat trace.txt; exit 1; }
[ "$(heights box.grd | wc -l)" -eq "$(heights lower.grd | wc -l)" ] || { echo "the grid changed"; exit 1; }
paste <(heights box.grd) <(heights lower.grd) | awk '{ d = $1 - $2 - 1; if (d > 0.001 || d < -0.001) bad = 1 } END { exit bad }' ||
  { echo "lower.grd is not the work lowered by one"; exit 1; }

# 3. A bare work argument; the named module file is not loaded.
run -fails box.grd -Xkvmod2 -O none.grd
grep -q 'libkvmod2.so' milvex.log || { echo "no run-log line for the missing module"; cat milvex.log; exit 1; }
grep -q 'libkvmod2.so' err.txt || { echo "no standard-error line for the missing module"; cat err.txt; exit 1; }
# The modules of the test folder that are not taken are left out silently.
grep -q 'ignored\|refused at INIT' milvex.log && { echo "a plug-in rejection in the run log"; cat milvex.log; exit 1; }
[ ! -e none.grd ] || { echo "a job that could not be done wrote its output"; exit 1; }

# 4. The reader module supplies the program (three moves of its ball tool
#    through the top millimetre of the work), also to the check pass that
#    fits a work to it.
echo "read by the module" > part.cls
run -X6 "-D(100,80,1,0,0,-30)" part.cls -O read.grd
[ -s read.grd ] || { echo "read.grd not written"; cat milvex.log; exit 1; }
heights read.grd | awk '$1 < 0.999 { cut = 1 } END { exit !cut }' || { echo "the reader's moves cut nothing"; exit 1; }
grep -q 'part\.cls$' milvex.log || { echo "run log:"; cat milvex.log; exit 1; }
# Without a work the check pass reads the reader's program to fit one around
# it, from the start of its first feed move at X 0 to X 3.
run -X6 part.cls -O fitted.grd
case $(header fitted.grd) in "GRID 0.000 0.000 "*" 3.000 "*) ;; *) echo "fitted.grd: $(header fitted.grd)"; exit 1 ;; esac

# 5. The editor module: the selection opens the program in the editor, the
#    run drives its caret, the end closes it.
sed -i 's/^SELECT OPEN=NO/SELECT OPEN=YES/; s/^CLOSE END=NO/CLOSE END=YES/' milvex.ini
: > trace.txt
run -X5 "-D(100,80,0,0,0,-30)" box_sample.nc
grep -q '^FINDWINDOW(box_sample.nc)$' trace.txt || { echo "the editor module did not find the editor"; cat trace.txt; exit 1; }
grep -q '^TOP(99,1)$' trace.txt && [ "$(grep -c '^DOWN(' trace.txt)" -gt 3 ] ||
  { echo "the run did not drive the editor"; cat trace.txt; exit 1; }
[ "$(tail -n 1 trace.txt)" = "EXIT(99)" ] || { echo "the editor was not closed at the end"; cat trace.txt; exit 1; }

# 6. "export LD_LIBRARY_PATH=$plugins:$LD_LIBRARY_PATH" with nothing set before
#    leaves a trailing ':', an empty item, which the loader reads as the
#    current folder. A module lying there (kvmod2) is not taken.
cp "$plugins/libkvmod.so" libkvmod2.so
rm -f trace.txt debug.log
search_path="$plugins:" MILVEX_DEBUG_LOG="$work/debug.log" run -D box.grd -Xkvmod -O lower2.grd
[ -s lower2.grd ] || { echo "with a trailing ':' the modification module was not found"; cat milvex.log; exit 1; }
cmp -s lower.grd lower2.grd || { echo "lower2.grd differs from lower.grd"; exit 1; }
grep -q 'LD_LIBRARY_PATH item "" skipped' debug.log || { echo "the start-up trace does not say what was left out"; cat debug.log; exit 1; }
search_path=":$plugins" run -fails box.grd -Xkvmod2 -O beside.grd
[ ! -e beside.grd ] || { echo "a module in the current folder was loaded"; exit 1; }
rm -f libkvmod2.so
echo "every plug-in kind was driven from the command line"
