#!/usr/bin/env bash
# The built program started unattended (automatic mode, no display) runs
# minimised, ends by itself with exit code 0, writes its run log and releases
# everything in its teardown order.
set -euo pipefail
milvex=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'G0X0Y0Z10\nM30\n' > part.nc
status=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen MILVEX_DEBUG_LOG="$work/debug.log" \
  timeout 60 "$milvex" -X6 "-D(10,10,0,0,0,-5)" part.nc >out.txt 2>err.txt || status=$?
if [ "$status" -ne 0 ]; then
  echo "exit code $status"; cat err.txt; exit 1
fi
[ -f milvex.log ] || { echo "no run log"; exit 1; }
# One line: the run's dated program name, ended by the batch.
[ "$(wc -l < milvex.log)" -eq 1 ] && grep -q 'part\.nc$' milvex.log || { echo "unexpected run log:"; cat milvex.log; exit 1; }
# The teardown runs in its fixed order after the message loop.
want="message_loop plugin_free_all app_free_sync_mapping cut_free_worker_tables cfg_free_replace_pairs \
view_delete_gdi_resources cfg_free_tool_table work_free_grids work_free_model_grid app_free_theme_library app_free_sounds cfg_free_ctl_tables \
nc_free_program_text plugin_unload_all exit"
got=$(sed -n '/^message_loop$/,$p' debug.log | tr '\n' ' ' | sed 's/ $//')
[ "$got" = "$want" ] || { echo "teardown order: $got"; exit 1; }
# Automatic mode writes no settings.
! grep -q '^cfg_write_settings$' debug.log || { echo "settings written in automatic mode"; exit 1; }
echo "unattended run ended with 0"
