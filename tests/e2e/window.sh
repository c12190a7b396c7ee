#!/usr/bin/env bash
# The built program started interactively under a virtual X display shows its
# main window with the Japanese menu bar (a picture is saved for a look), and
# a close from the desktop ends it with exit code 0 and the teardown order.
set -euo pipefail
milvex=$1
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run missing: window test skipped"; exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Started with its working set of definition files, as a user starts it (a
# missing one would be reported in a message box at the first paint).
cp "$2"/samples/{milvex.ini,atc.ttl,bt40.atl,hanuc.ctl,brask.mtl} .
status=0
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM MILVEX_DEBUG_LOG="$work/debug.log" \
  MILVEX_SNAPSHOT_AND_CLOSE="$work/window.png" \
  timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" "$milvex" >out.txt 2>err.txt || status=$?
if grep -q '^plat_backend_init headless$' debug.log; then
  echo "program built without a display library: window test skipped"; exit 0
fi
[ "$status" -eq 0 ] || { echo "exit code $status"; cat err.txt; exit 1; }
[ -s window.png ] || { echo "no picture of the window"; exit 1; }
# A blank picture compresses to almost nothing; the menu bar's text does not.
[ "$(stat -c %s window.png)" -gt 4000 ] || { echo "the window picture looks blank"; exit 1; }
got=$(sed -n '/^message_loop$/,$p' debug.log | tr '\n' ' ' | sed 's/ $//')
want="message_loop cfg_write_settings plugin_free_all app_free_sync_mapping cut_free_worker_tables \
cfg_free_replace_pairs view_delete_gdi_resources cfg_free_tool_table work_free_grids work_free_model_grid app_free_theme_library app_free_sounds \
cfg_free_ctl_tables nc_free_program_text plugin_unload_all exit"
[ "$got" = "$want" ] || { echo "teardown order: $got"; exit 1; }
mkdir -p "${MILVEX_TEST_OUTPUT:-/tmp}" && cp window.png "${MILVEX_TEST_OUTPUT:-/tmp}/milvex-window.png"
echo "window shown and closed with 0"
