/*
 * Turns a menu command or key into a change of the one shared work grid. app_on_edit_command sorts
 * out the ids and hands over to a command function, which settles its parameters, often in shared
 * option structures that the grid routines then read. Cancelled dialogs and rejected values return
 * before the undo copy is taken, so the earlier copy survives them. Undo, crop and thinning call
 * app_refresh_work_geometry before the view is projected, because projection needs the new counts
 * and pitch. Unattended runs go through the same grid steps but skip the repaint.
 */
#include "app/commands/cmd_edit.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "config/state.h"
#include "app/run/menus.h"
#include "app/commands/options_cmd.h"
#include "app/dialogs/dlg_edit.h"
#include "app/dialogs/dlg_options.h"
#include "app/services/progress.h"
#include "app/services/sounds.h"
#include "config/startup_options.h"
#include "config/settings.h"
#include "files/basic_model.h"
#include "files/dmf.h"
#include "files/opt_nc.h"
#include "platform/cursor.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/view.h"
#include "work/current_tool.h"
#include "work/grid_edit.h"
#include "work/vector.h"
#include "work/work.h"

// The path goes in as the caller's suggestion and comes back as the choice. Without an installed
// chooser, or with a result other than 1, the answer is 0 and callers treat it as a cancel.
int app_choose_file(PlatWindow owner, int kind, std::string* path) {
  if (!app_file_chooser) return 0;
  return app_file_chooser(owner, kind, path) == 1 ? 1 : 0;
}

namespace {

// The loops below index z and attr up to cell_count, so the state alone is not enough to let a
// command run.
bool has_work() { return work_grid.state > WORK_NONE && work_layers.z && work_grid.cell_count > 0; }

bool interactive(PlatWindow window) { return window && !app_state.automatic_mode; }

// The wait cursor for the length of a command; the earlier cursor comes back
// when the command ends.
struct WaitCursor {
  // The cursor changes at the moment the object is declared, and the destructor restores it on
  // every return path. Commands declare it after their dialog, so the dialog keeps the normal
  // cursor.
  PlatCursor previous = plat_set_cursor(plat_system_cursor(PLAT_CURSOR_WAIT));
  ~WaitCursor() { plat_set_cursor(previous); }
};

// Projection of the grid and an immediate repaint of the whole client area.
void project_and_repaint(PlatWindow window) {
  if (!interactive(window)) return;
  view_project_work_grid();
  // Set before the update, so that the paint it triggers already sees the request.
  redraw_flags.full_render = 1;
  plat_invalidate(window, nullptr);
  plat_update_window(window);
}

// The closing sound of an edit: stop, a short pause, then the ending sound.
void closing_sound(const SoundBlock& s) {
  // Leaving here also avoids the 200 ms pause when sound is off.
  if (!app_state.sound_on) return;
  app_stop_sound();
  plat_sleep_ms(200);
  app_play_sound(s);
}

// The working sound: played to its end on an untouched block, looped through
// the repaint on a changed work.
void working_sound(const SoundBlock& s) {
  // A looped sound goes on until closing_sound stops it, so callers pair the two around the
  // repaint.
  if (work_grid.state == WORK_BLOCK) app_play_sound_to_end(s);
  else app_play_sound_loop(s);
}

void grey_difference_paint() {
  if (app_state.main_menu) plat_enable_menu_item(app_state.main_menu, CMD_WORK_DIFFERENCE_PAINT, PLAT_MF_GRAYED);
}
void enable_difference_paint() {
  if (app_state.main_menu) plat_enable_menu_item(app_state.main_menu, CMD_WORK_DIFFERENCE_PAINT, PLAT_MF_ENABLED);
}

// Rotations and moves make the reference shape meaningless: it is forgotten.
void drop_reference_shape() {
  // The path has to go along with the grid: ensure_reference_grid would otherwise reload the shape
  // in its old position.
  app_state.reference_path.clear();
  work_free_model_grid();
}

int dialog_ok(PlatWindow window, int number) { return app_run_modal_dialog(window, number) == 1; }

// Loads the reference grid from AppState.reference_path when it is missing.
int ensure_reference_grid(PlatWindow window) {
  if (work_layers.model) return 1;
  if (app_state.reference_path.empty()) return 0;
  if (!file_load_basic_model(window, app_state.reference_path, nullptr)) return 0;
  enable_difference_paint();
  // A successful load is not taken as proof; callers need the model layer itself.
  return work_layers.model ? 1 : 0;
}

}  // namespace

// ---- Geometry refresh and state rescan -----------------------------------------------

void app_refresh_work_geometry() {
  WorkGrid& g = work_grid;
  work_update_derived();
  // One table serves both axes, so it is filled to the longer side. With nx 300, ny 200 and pitch
  // 0.5 the last entry is coord[299] = 149.5.
  if (work_layers.allocated && g.coord) {
    const int n = std::max(g.nx, g.ny);
    for (int i = 0; i < n; ++i) g.coord[i] = i * g.pitch;
  }
  pitch_settings.edit_pitch = g.pitch;
  // The step follows the pitch only in automatic mode; a step set by hand is kept.
  if (pitch_settings.auto_move_step) pitch_settings.move_step = g.pitch * pitch_settings.move_step_factor;
  // The current tool is selected again because its selection depends on the pitch passed here.
  cut_select_tool(current_tool.number, 1, g.pitch);
  view_compute_display_step(1);
  view_order_visible_strips();
}

// Finds the highest cell, then looks for a cell that departs from it. Heights 50, 50, 50 without
// marks make a WORK_BLOCK with top_z 50; a single 49.9 or one nonzero attribute makes it
// WORK_CHANGED. A shared work counts as changed from the start, but its top is still measured.
void app_rescan_work_state() {
  WorkGrid& g = work_grid;
  const WorkLayers& l = work_layers;
  g.state = l.shared ? WORK_CHANGED : WORK_BLOCK;
  if (!l.z || g.cell_count <= 0) return;
  // Starts from the first cell rather than from 0, so that a work lying wholly below zero gets its
  // true top.
  float top = l.z[0];
  for (int64_t k = 1; k < g.cell_count; ++k) top = std::max(top, l.z[k]);
  g.top_z = top;
  for (int64_t k = 0; k < g.cell_count; ++k) {
    if (l.z[k] < top || (l.attr && l.attr[k] != 0)) {
      g.state = WORK_CHANGED;
      return;
    }
  }
}

// ---- Keys B and C --------------------------------------------------------------------

int app_backup_work_key(PlatWindow) {
  // With backups switched off the key reports 0 and leaves everything alone.
  if (!work_layers.keep_backup || !has_work()) return 0;
  WaitCursor wait;
  work_save_backup();
  return 1;
}

int app_undo_work_key(PlatWindow window) {
  if (!work_layers.keep_backup || !has_work()) return 0;
  WaitCursor wait;
  work_swap_backup();
  // The restored copy can have other counts or another pitch, for example after undoing a crop, so
  // the tables are rebuilt before projection.
  app_refresh_work_geometry();
  if (interactive(window)) {
    view_project_work_grid();
    redraw_flags.full_render = 1;
    redraw_flags.panel_dirty = 1;  // the work-extent cells show the restored work
    plat_invalidate(window, nullptr);
    plat_update_window(window);
  }
  return 1;
}

// ---- Merge -----------------------------------------------------------------------------

void app_merge_work(PlatWindow window, intptr_t lparam) {
  if (!has_work()) return;
  // In an unattended run the sign of lparam is the direction: 5 gives 1 and -2 gives -1. Zero is
  // reserved for asking the user.
  const bool unattended = lparam != 0;
  std::string path;
  int direction = 0;
  if (unattended) {
    path = startup_options.merge_path;
    direction = lparam > 0 ? 1 : -1;
  } else {
    path = startup_options.merge_path;
    if (!app_choose_file(window, EDIT_FILE_MERGE, &path)) return;
    if (!dialog_ok(window, DLG_MERGE_DIRECTION)) return;
    direction = interactive_merge_direction > 0 ? 1 : -1;
  }
  if (path.empty()) return;
  // The flag is up only around the load, whose result is then expected in work_layers.merge. It is
  // cleared before the result is tested, so a failed merge cannot affect a later load of a
  // reference shape.
  basic_model.merging = 1;
  const int loaded = file_load_basic_model(window, path, nullptr);
  basic_model.merging = 0;
  if (!loaded || !work_layers.merge) {
    file_free_merge_grid();
    return;
  }
  WaitCursor wait;
  // Taken only once the merge grid is there, so a file that fails to load does not cost the user
  // the earlier undo copy.
  work_save_backup();
  file_merge_model_into_work(direction);
  file_free_merge_grid();
  if (!unattended) project_and_repaint(window);
}

// ---- Rotate or mirror ------------------------------------------------------------------

void app_rotate_mirror_work(PlatWindow window, intptr_t lparam) {
  if (!has_work()) return;
  const bool unattended = lparam != 0;
  if (unattended) {
    rotate_mirror_mode = static_cast<int32_t>(lparam);
  } else if (!dialog_ok(window, DLG_ROTATE_MIRROR)) {
    return;
  }
  const int mode = rotate_mirror_mode;
  // Applies to the dialog's value as well as to lparam, and stands before the reference shape is
  // dropped, so an unknown mode changes nothing.
  if (mode < ROTATE_90 || mode > MIRROR_Y) return;
  WaitCursor wait;
  drop_reference_shape();
  if (!unattended) grey_difference_paint();
  work_save_backup();
  // The turn exchanges nx and ny itself, with max X, Y and the buffers.
  if (!work_rotate_mirror()) {
    // A failed turn that leaves WORK_NONE means that the work itself is gone, so the window is
    // invalidated to stop showing it. A failure that keeps the work ends quietly.
    if (work_grid.state == WORK_NONE) {
      plat_message_box(window, "Memory over! Try again!", "Work Size", PLAT_MB_OK | PLAT_MB_TOPMOST);
      if (interactive(window)) plat_invalidate(window, nullptr);
    }
    return;
  }
  if (unattended || !interactive(window)) return;
  // Only quarter turns swap the sides: 300 by 200 nodes become 200 by 300. The spacing table, the
  // view angles and the fit must then follow, and the difference display is switched off. The
  // other modes keep the extent and need only centring and a repaint.
  if (mode == ROTATE_90 || mode == ROTATE_270) {
    app_difference_display = 0;
    display_options.difference_display = 0;
    app_refresh_work_geometry();
    view_update_angles();
    view_fit_to_window();
  }
  view_centre_on_work_middle();
  project_and_repaint(window);
}

// ---- Move ------------------------------------------------------------------------------

namespace {

// Whether the work, moved as move_work_options says, keeps its corners
// within the coordinate range that a model file holds: a work moved beyond
// it could be saved but never loaded again.
bool moved_work_fits_model_files() {
  // Kind 1 adds the shift to the present origin; other kinds take the position as the new origin.
  // With origin 100, shift 50, last_col 200 and pitch 0.5, X runs from 150 to 250, and both ends
  // are tested.
  const WorkGrid& g = work_grid;
  const MoveWorkOptions& o = move_work_options;
  const double x = o.kind == 1 ? g.origin_x + o.shift[0] : o.position[0];
  const double y = o.kind == 1 ? g.origin_y + o.shift[1] : o.position[1];
  const double corners[4] = {x, y, x + g.last_col * g.pitch, y + g.last_row * g.pitch};
  // The comparison is written negated so that a NaN coordinate is refused too, as it fails every
  // comparison.
  for (double v : corners)
    if (!(std::fabs(v) <= DMF_MAX_COORD)) return false;
  return true;
}

}  // namespace

void app_move_work(PlatWindow window, intptr_t lparam) {
  if (!has_work()) return;
  const bool unattended = lparam != 0;
  if (unattended) {
    // lparam carries only the kind. The shift or position must already stand in move_work_options.
    move_work_options.kind = static_cast<int>(lparam);
  } else if (!dialog_ok(window, DLG_MOVE_WORK)) {
    return;
  }
  if (!moved_work_fits_model_files()) {
    // Said as a notice: an unattended job then fails and saves nothing.
    plat_message_box(window,
                     app_text("The moved work would lie beyond -1000000 to 1000000 mm in X or Y, the range of a "
                              "model file; the work was not moved.",
                              "移動後の被切削材がX・Yで -1000000～1000000 mm（被切削材ファイルの範囲）を超えるため移動しません"),
                     "MILVEX2000", PLAT_MB_OK | PLAT_MB_ICONWARNING | PLAT_MB_TOPMOST);
    return;
  }
  WaitCursor wait;
  drop_reference_shape();
  if (!unattended) grey_difference_paint();
  work_save_backup();
  work_translate();
  // An unattended move leaves here, so its undo copy still holds the work from before the move.
  if (unattended) return;
  // The undo copy now holds the moved work: a move is not undone by key C.
  work_save_backup();
  project_and_repaint(window);
}

// ---- Offset ----------------------------------------------------------------------------

void app_offset_work(PlatWindow window, intptr_t lparam) {
  if (!has_work()) return;
  int32_t code = static_cast<int32_t>(lparam);
  if (code == 0) {
    if (!dialog_ok(window, DLG_OFFSET)) return;
    code = dlg_work_offset_mode();
  }
  // Kind 0 stands for a code without a meaning here and ends the command before anything is saved.
  const int kind = work_offset_mode_kind(code);
  if (kind == 0) return;
  const float amount = offset_job.amount;
  // A zero amount would change nothing, and an infinite or NaN amount would spoil the heights it
  // is added to.
  if (amount == 0 || !std::isfinite(amount)) return;
  // A horizontal offset is skipped on an untouched block, before the undo copy is replaced.
  if (kind == OFFSET_KIND_HORIZONTAL && work_grid.state != WORK_CHANGED) return;
  // The last digit of the code picks the cells: a code ending in 2 means the painted ones, 3 means
  // starting from the painted ones, and other endings mean the whole work.
  const int scope = code % 10;
  {
    // The inner block ends the wait cursor before the repaint and the sounds.
    WaitCursor wait;
    work_save_backup();
    offset_job.kind = kind;
    // The full offset is needed only for a changed work and a kind other than OFFSET_KIND_Z. A
    // plain block or a pure Z offset goes through the simpler shift of heights, where only scope 2
    // is told apart.
    if (work_grid.state == WORK_CHANGED && kind != OFFSET_KIND_Z) {
      const bool progress = app_state.progress_on && window;
      // The cell count is 64-bit but the progress total 32-bit, so it is capped rather than
      // wrapped round.
      if (progress)
        app_start_progress(window, PROGRESS_TOTAL_COUNT, static_cast<uint32_t>(std::min<int64_t>(work_grid.cell_count, UINT32_MAX)),
                           "", "オフセット中", "Offset");
      if (scope == 3) work_offset_from_painted();
      else if (scope == 2) work_offset_painted();
      else work_offset_all(amount);
      if (progress) app_close_progress();
    } else if (scope == 2) {
      work_shift_painted_z();
    } else {
      work_shift_z();
    }
  }
  if (!interactive(window)) return;
  view_centre_on_work_middle();
  view_project_work_grid();
  // Zero was refused above, so this choice separates positive from negative amounts only.
  const SoundBlock& s = amount > 0 ? sound_bank.welding : sound_bank.grinder2;
  working_sound(s);
  redraw_flags.full_render = 1;
  plat_invalidate(window, nullptr);
  plat_update_window(window);
  closing_sound(amount > 0 ? sound_bank.weldoku : sound_bank.grindoff);
}

// ---- XYZ cut and crop ------------------------------------------------------------------

void app_xyz_cut_work(PlatWindow window) {
  if (!has_work()) return;
  if (!dialog_ok(window, DLG_XYZ_CUT)) return;
  const WorkGrid& g = work_grid;
  const XyzCutSettings& s = xyz_cut_settings;
  // A limit that is switched off falls back to the work's own edge and so cuts nothing on that
  // side. For a work from 0 to 100 in X with only x_min on at 20, the range is 20 to 100.
  const double x_min = s.x_min_on ? s.x_min : g.origin_x, y_min = s.y_min_on ? s.y_min : g.origin_y;
  const double x_max = s.x_max_on ? s.x_max : g.max_x, y_max = s.y_max_on ? s.y_max : g.max_y;
  // When the rectangle covers the whole work, no column or row goes away and only the Z limits can
  // matter.
  const bool whole = x_min <= g.origin_x && y_min <= g.origin_y && x_max >= g.max_x && y_max >= g.max_y;
  {
    if (whole) {
      // With the top at 50, a z_max of 40 is a change; a z_max of exactly 50 is one only with
      // cut_part_to_bottom; a differing z_min is one in either direction. Without a change the
      // command returns before the undo copy is overwritten.
      const bool changes = s.z_max < g.top_z || (s.cut_part_to_bottom && s.z_max == g.top_z) || s.z_min != g.min_z;
      if (!changes) return;
      WaitCursor wait;
      work_save_backup();
      work_clip_heights();
    } else {
      WaitCursor wait;
      work_save_backup();
      work_crop(x_min, y_min, x_max, y_max);
      // The crop changes the node counts, so the geometry is renewed before projection.
      app_refresh_work_geometry();
    }
  }
  if (!interactive(window)) return;
  view_project_work_grid();
  app_play_sound_to_end(sound_bank.grinder2);
  redraw_flags.full_render = 1;
  plat_invalidate(window, nullptr);
  plat_update_window(window);
  closing_sound(sound_bank.grindoff);
}

// ---- Thinning --------------------------------------------------------------------------

void app_thin_work(PlatWindow window) {
  if (!has_work()) return;
  if (!dialog_ok(window, DLG_THIN)) return;
  WaitCursor wait;
  work_save_backup();
  work_thin_grid();
  app_refresh_work_geometry();
  // Thinning leaves fewer nodes, so whether the rest is still a changed work and how high its top
  // is are worked out again.
  app_rescan_work_state();
  project_and_repaint(window);
}

// ---- Marks -----------------------------------------------------------------------------

void app_paint_all(PlatWindow window) {
  if (!has_work()) return;
  WaitCursor wait;
  // The work-wide flag is set even without an attribute layer. The marks are added with OR, so pen
  // marks in the same byte survive. No undo copy is taken, and the one held still dates from an
  // earlier command.
  work_grid.penki_state = 1;
  if (work_layers.attr)
    for (int64_t k = 0; k < work_grid.cell_count; ++k) work_layers.attr[k] |= CELL_PENKI;
  if (!interactive(window)) return;
  working_sound(sound_bank.hake);
  project_and_repaint(window);
  closing_sound(sound_bank.kanoku);
}

void app_strip_paint(PlatWindow window) {
  if (!has_work()) return;
  WaitCursor wait;
  work_grid.penki_state = 0;
  // Only the paint bit is masked out; pen marks stay.
  if (work_layers.attr)
    for (int64_t k = 0; k < work_grid.cell_count; ++k) work_layers.attr[k] &= static_cast<uint8_t>(~CELL_PENKI);
  if (!interactive(window)) return;
  // The first sound has to finish before the second starts, while the second may loop through the
  // repaint.
  app_play_sound_to_end(sound_bank.hera1);
  working_sound(sound_bank.hera2);
  project_and_repaint(window);
  closing_sound(sound_bank.heraoku);
}

void app_strip_pen(PlatWindow window, intptr_t lparam) {
  if (!has_work()) return;
  int pen = 0;
  // In automatic mode even an lparam of 0 is taken as the pen, so no dialog opens; the range check
  // below then turns it away.
  if (app_state.automatic_mode || lparam != 0) {
    pen = static_cast<int>(lparam);
  } else {
    if (!dialog_ok(window, DLG_STRIP_PEN)) return;
    pen = strip_pen_choice;
  }
  if (pen < 1 || pen > 8 || !work_layers.attr) return;
  uint8_t* attr = work_layers.attr;
  const uint8_t keep = static_cast<uint8_t>(~CELL_PEN);
  for (int64_t k = 0; k < work_grid.cell_count; ++k) {
    // The pen number sits one bit up in the attribute: pen 3 matches when the masked bits read 6,
    // as 6 >> 1 is 3. Choice 8 skips the comparison and clears every pen. Paint is kept in both
    // cases.
    if (pen == 8 || ((attr[k] & CELL_PEN) >> 1) == pen) attr[k] &= keep;
  }
  project_and_repaint(window);
}

void app_emphasize_marks(PlatWindow window, intptr_t lparam) {
  if (!has_work()) return;
  int code = 0;
  if (app_state.automatic_mode || lparam != 0) {
    code = static_cast<int>(lparam);
  } else {
    if (!dialog_ok(window, DLG_EMPHASIS)) return;
    code = emphasis_code;
  }
  // Accepts the pens 1 to 7 and the separate code 99; in automatic mode this also stops an lparam
  // of 0.
  if (!((code >= 1 && code <= 7) || code == 99)) return;
  const double radius = emphasis_width;
  // The negated test turns away NaN as well as negative widths. A width of 0 passes.
  if (!(radius >= 0) || !std::isfinite(radius)) return;
  {
    WaitCursor wait;
    work_save_backup();
    file_spread_pen_by_radius(code, radius);
  }
  project_and_repaint(window);
}

// ---- Removed volume --------------------------------------------------------------------

void app_show_removed_volume(PlatWindow window) {
  if (!has_work()) return;
  const float* undo = work_undo_heights();
  // Both height arrays are compared node by node, so the undo copy must have the same counts.
  // After a crop, for instance, they differ, and the dialog opens with the earlier volume_change.
  // The last argument is the area of one cell: pitch 0.5 gives 0.25.
  if (undo && work_backup.nx == work_grid.nx && work_backup.ny == work_grid.ny)
    work_grid.volume_change =
        cut_volume_change(work_layers.z, undo, work_grid.nx, work_grid.ny, work_grid.pitch * work_grid.pitch);
  app_run_modal_dialog(window, DLG_REMOVED_VOLUME);
}

// ---- Reference shape and difference paint -----------------------------------------------

void app_choose_reference_shape(PlatWindow window) {
  if (!has_work()) return;
  // Raised only while the file is being chosen, and lowered before any return.
  basic_model.selecting = 1;
  std::string path = app_state.reference_path;
  // A preselected file replaces the chooser once; the flag is used up on the next line, so the
  // following call asks again.
  int chosen = app_state.file_preselected ? 1 : app_choose_file(window, EDIT_FILE_REFERENCE, &path);
  app_state.file_preselected = 0;
  basic_model.selecting = 0;
  if (!chosen || path.empty()) return;
  model_file_settings.reference_given = 0;
  // Stored before the load, so after a failed load ensure_reference_grid can try the same path
  // again.
  app_state.reference_path = path;
  {
    WaitCursor wait;
    if (!file_load_basic_model(window, path, nullptr)) return;
  }
  enable_difference_paint();
  // A repaint is needed only when a difference display is in use, since the work itself has not
  // changed.
  if (difference_settings.always && app_difference_display > 0 && interactive(window)) {
    redraw_flags.full_render = 1;
    plat_invalidate(window, nullptr);
    plat_update_window(window);
  }
}

void app_difference_paint(PlatWindow window) {
  if (!has_work()) return;
  // The command line (or an unattended batch) gives the settings; else the dialog.
  const bool given = startup_options.difference || app_state.automatic_mode;
  if (!given && !dialog_ok(window, DLG_DIFFERENCE)) return;
  // Comes after the dialog, so cancelling does not load the reference file.
  if (!ensure_reference_grid(window)) return;
  std::vector<int> mask;
  // The mask takes one int per cell, about 4 MB for a million cells. It is allocated before the
  // undo copy, so running out of memory leaves both the work and that copy as they were.
  try {
    mask.assign(static_cast<size_t>(work_grid.cell_count), 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  WaitCursor wait;
  work_save_backup();
  const DifferenceSettings& d = difference_settings;
  // Progress is shown only for the comparison along the normal.
  const bool progress = d.along_normal && app_state.progress_on && window;
  if (progress)
    app_start_progress(window, PROGRESS_TOTAL_COUNT, static_cast<uint32_t>(std::min<int64_t>(work_grid.cell_count, UINT32_MAX)),
                       "", "差分計算中", "Checking of Difference");
  file_paint_model_difference(mask.data());
  if (progress) app_close_progress();
  // Must follow the comparison, which fills the mask that is spread here. The marks widen with the
  // chosen pen, or with code 99 when no pen is used; an offset of 0 leaves them as they are.
  if (d.offset > 0) file_spread_mask_by_radius(d.use_pen ? d.pen : 99, d.offset, mask.data());
  if (interactive(window)) {
    redraw_flags.full_render = 1;
    plat_invalidate(window, nullptr);
    plat_update_window(window);
  }
}

// ---- Stroke export ---------------------------------------------------------------------

void app_export_strokes(PlatWindow window) {
  std::string path = app_state.stroke_export_path;
  if (!app_choose_file(window, EDIT_FILE_STROKE_NC, &path) || path.empty()) return;
  // The exporter takes no path argument, so the choice has to be stored before it runs. A
  // cancelled choice keeps the earlier path.
  app_state.stroke_export_path = path;
  WaitCursor wait;
  out_export_paint_strokes_nc();
}

// ---- Dispatch --------------------------------------------------------------------------

int app_on_edit_command(PlatWindow window, int id, intptr_t lparam) {
  // This first switch only tells foreign ids, which return 0, from the ones handled here. A new
  // command must be entered in both switches, or it is never reached.
  switch (id) {
    case CMD_WORK_MERGE: case CMD_WORK_ROTATE_MIRROR: case CMD_WORK_MOVE: case CMD_WORK_OFFSET:
    case CMD_WORK_XYZ_CUT: case CMD_WORK_THIN: case CMD_WORK_PAINT_ALL: case CMD_WORK_STRIP_PAINT:
    case CMD_WORK_STRIP_PEN: case CMD_WORK_EMPHASIS: case CMD_REMOVED_VOLUME: case CMD_REFERENCE_SHAPE:
    case CMD_WORK_DIFFERENCE_PAINT: case CMD_EXPORT_STROKES:
      break;
    default: return 0;
  }
  // Every command here acts on the work: without one (reached another way
  // than its greyed menu entry) it does nothing and says nothing.
  if (!has_work()) return 1;
  // Each entry returns 1 even when its command was cancelled or refused, because the id has been
  // dealt with. Commands without an lparam in their call take their settings from a dialog or from
  // stored options.
  switch (id) {
    case CMD_WORK_MERGE: app_merge_work(window, lparam); return 1;
    case CMD_WORK_ROTATE_MIRROR: app_rotate_mirror_work(window, lparam); return 1;
    case CMD_WORK_MOVE: app_move_work(window, lparam); return 1;
    case CMD_WORK_OFFSET: app_offset_work(window, lparam); return 1;
    case CMD_WORK_XYZ_CUT: app_xyz_cut_work(window); return 1;
    case CMD_WORK_THIN: app_thin_work(window); return 1;
    case CMD_WORK_PAINT_ALL: app_paint_all(window); return 1;
    case CMD_WORK_STRIP_PAINT: app_strip_paint(window); return 1;
    case CMD_WORK_STRIP_PEN: app_strip_pen(window, lparam); return 1;
    case CMD_WORK_EMPHASIS: app_emphasize_marks(window, lparam); return 1;
    case CMD_REMOVED_VOLUME: app_show_removed_volume(window); return 1;
    case CMD_REFERENCE_SHAPE: app_choose_reference_shape(window); return 1;
    case CMD_WORK_DIFFERENCE_PAINT: app_difference_paint(window); return 1;
    case CMD_EXPORT_STROKES: app_export_strokes(window); return 1;
    default: return 0;
  }
}
