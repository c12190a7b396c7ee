#!/usr/bin/env bash
# An unattended job never idles: from start to exit no thread of the program
# sleeps or waits for the display with a timeout (the offscreen display polls
# only with a zero timeout). Traced with strace for an empty job and a short
# cut, with both engines, on 1 and on 8 cutting workers, in a folder with the
# sample definitions. (Workers parked between batches wait on a futex, which
# is not traced: that is the pool handing out work, not the run idling.)
set -euo pipefail
milvex=$1
src=$2
command -v strace >/dev/null || { echo "strace missing (scripts/setup installs it): no-wait test skipped"; exit 0; }
strace -qq -o /dev/null true 2>/dev/null || { echo "strace cannot trace here: no-wait test skipped"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src"/samples/* "$work"/
cd "$work"
printf '%%\nG0X0Y0Z10\nM30\n%%\n' > empty.nc
printf '%%\nT2 M06\nG90 G54 G00 X0. Y0. S8000 M03\nG43 Z5. H2\nG01 Z-1. F2000.\nX30.\nY2.\nX0.\nG00 Z5.\nM30\n%%\n' > cut.nc
cp milvex.ini samples.ini
for n in 1 8; do
  for engine in -X6 -X6f; do
    for job in empty cut; do
      sed "s/^threadnc=.*/threadnc=$n/" samples.ini > milvex.ini
      rm -rf trace && mkdir trace
      status=0
      # (LeakSanitizer cannot run under a tracer; the other tests look for leaks.)
      env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" timeout 120 \
        strace -f -ff -qq -o trace/t \
        -e trace=nanosleep,clock_nanosleep,poll,ppoll,select,pselect6,epoll_wait,epoll_pwait,epoll_pwait2 \
        "$milvex" "$engine" "-D(40,20,0,0,0,-10)" "$job.nc" >out.txt 2>err.txt || status=$?
      [ "$status" -eq 0 ] || { echo "$engine $job.nc on $n: exit code $status"; cat err.txt; exit 1; }
      grep -q "$job\.nc$" milvex.log || { echo "$engine $job.nc on $n: no run-log line"; exit 1; }
      # Allowed: poll(..., n, 0) and a ppoll with a zero time; anything else waits.
      waits=$(cat trace/t.* | grep -vE '^poll\(.*\], [0-9]+, 0\)' |
        grep -vE '^ppoll\(.*\{tv_sec=0, tv_nsec=0\}' | grep -vE '^\+\+\+|^---' || true)
      [ -z "$waits" ] || { echo "$engine $job.nc on $n workers waited:"; echo "$waits" | head -20; exit 1; }
    done
  done
done
echo "no sleeps or timed waits in unattended jobs"
