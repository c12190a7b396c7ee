#!/usr/bin/env bash
# Every bundled sample program runs unattended as the demo runs it, in the
# work its header documents and in a work fitted to its paths: exit code 0,
# no alarm (in the run log or in a listed report), a removed volume, one line
# per job.
set -euo pipefail
. "$2/tests/e2e/lib/cli_test.bash"
cli_test_begin "$@"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
  timeout 900 bash "$src/scripts/sample_jobs" "$milvex" "$work" > "$work/jobs.txt" || status=$?
cat "$work/jobs.txt"
[ "$status" -eq 0 ] || { echo "a sample job failed ($status)"; exit 1; }
# One line per job, every sample program among them.
[ "$(grep -c ' exit 0 ' "$work/jobs.txt")" -eq 9 ] || { echo "expected 9 jobs"; exit 1; }
for nc in "$src"/samples/*.nc; do
  grep -q "^$(basename "$nc") " "$work/jobs.txt" || { echo "no job for $(basename "$nc")"; exit 1; }
done
! grep -v 'alarms: none ' "$work/jobs.txt" || { echo "a job raised an alarm"; exit 1; }
echo "every sample ran clean"
