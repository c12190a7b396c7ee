// The side panel and the status line: framed text cells drawn into the
// window's drawing context (view_surface.paint). A text starting with one tab
// is centred, with two tabs right-aligned; raised cells are buttons and
// captions, sunken cells values.
#include <cmath>
#include <cstring>

#include "config/plugins.h"
#include "config/state.h"
#include "config/controller.h"
#include "nc/nc.h"
#include "platform/numbers.h"
#include "platform/text_sink.h"
#include "platform/window.h"
#include "view/gdi.h"
#include "view/view.h"
#include "work/work.h"

namespace {

// Every painter asks panel_dc for the context and returns without drawing when there is none, so
// callers need not check first. view_paint_side_panel draws the whole panel from its background
// up, calling the smaller painters, which can also refresh their own group of cells alone. Texts
// and values are read from the global state at the moment of painting. Some painters write back as
// well: the status line moves the border between its two cells and resets the picked line, and the
// position cells remember what they last showed. view_show_status_line also works outside a paint,
// by opening a window context for the call.
constexpr unsigned kRaised = PLAT_SBT_POPOUT;
constexpr unsigned kSunken = PLAT_SBT_SUNKEN;


// The context the cells go to, 0 when there is none (or in automatic mode).
PlatDC panel_dc() {
  if (app_state.automatic_mode) return 0;
  return plat_dc_state(view_surface.paint) ? view_surface.paint : 0;
}

PlatRect to_rect(const PanelRect& r) { return PlatRect{r.left, r.top, r.right, r.bottom}; }

void cell(PlatDC dc, const PanelRect& r, const std::string& text, unsigned style) {
  plat_draw_status_cell(dc, to_rect(r), text, style);
}

// The leading tab centres the text: axis letter X with the suffix m gives a centred Xm.
std::string axis_label(int k, const char* suffix) {
  std::string s = "\t";
  s += controller_def.axis_letter[k];
  s += suffix;
  return s;
}

// A line of the program as shown: without its line end.
std::string shown_block_text() {
  // strnlen limits the read to the buffer, so a block that fills it without a terminating zero is
  // still handled.
  std::string t(nc_block_state.block_text, strnlen(nc_block_state.block_text, sizeof nc_block_state.block_text));
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  return t;
}

// A path without a slash is returned whole, and one that ends in a slash gives an empty name.
std::string file_name_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool reader_plugin_active() { return plugin_registry.read.active_reader >= 0; }

// The nested program file being read, or nullptr in the main program (or a
// sub-program held in memory).
const char* nested_file_name() {
  const NcProgram& p = nc_program;
  // The depth counts from 1 while the level arrays start at 0. Testing the range first keeps the
  // index inside them.
  if (p.depth < 1 || p.depth > NC_MAX_DEPTH || p.level_in_memory[p.depth - 1]) return nullptr;
  return p.level_name[p.depth - 1];
}

// The padded words are all nine characters long, so coordinates printed after them start at the
// same character position.
const char* motion_word(int motion, bool padded) {
  switch (motion) {
    case NC_RAPID: return padded ? "RAPID    " : "RAPID:";
    case NC_LINEAR: return padded ? "LINE     " : "LINE:";
    case NC_ARC_CW: return padded ? "ARC(CW)  " : "ARC(CW):";
    case NC_ARC_CCW: return padded ? "ARC(CCW) " : "ARC(CCW):";
    default: return padded ? "OTHER    " : "OTHER:";
  }
}

std::string reader_move_text() {
  const double* e = nc_move.move_end;
  const int motion = nc_block_state.motion;
  // A rapid move is shown without a feed; other motions get the modal feed appended.
  if (motion == NC_RAPID) return plat_format("RAPID:%9.3f,%9.3f,%9.3f", e[0], e[1], e[2]);
  return std::string(motion_word(motion, false)) +
         plat_format("%9.3f,%9.3f,%9.3f , FEED=%9.3f", e[0], e[1], e[2], nc_modal_state.feed);
}

// Both edges have to move together, or the label and text cells would overlap or leave a gap.
void set_status_text_left(int left) {
  panel_layout.status_text.left = left;
  panel_layout.status_label.right = left;  // the label cell reaches the text cell
}

void paint_picked_point(PlatDC dc) {
  PanelLayout& p = panel_layout;
  // The empty cells supply frame and background. The texts are then drawn over them in transparent
  // mode, which leaves that background in place.
  cell(dc, p.status_label, "", kSunken);
  cell(dc, p.status_text, "", kSunken);
  const int old_mode = plat_set_bk_mode(dc, PLAT_TRANSPARENT);
  const int line = measure_state.picked_line;
  const PlatColor old_colour =
      plat_set_text_colour(dc, line < 1 ? static_cast<PlatColor>(65535) : static_cast<PlatColor>(255));
  // The sign of picked_line only selects the colour and is not printed: -12 and 12 both show as
  // 12, in different colours. Zero is shown in the colour of the negative numbers.
  const long shown = line < 1 ? -static_cast<long>(line) : static_cast<long>(line);
  plat_draw_text(dc, plat_format("%ld: ", shown), to_rect(p.status_label), PLAT_DT_RIGHT | PLAT_DT_VCENTRE);
  // Restored before the text cell is filled, so only the line number is coloured.
  plat_set_text_colour(dc, old_colour);
  std::string text;
  if (reader_plugin_active()) {
    const double* x = panel_state.picked_xyz;
    text = std::string(motion_word(panel_state.picked_motion, true)) +
           plat_format("%9.3f,%9.3f,%9.3f", x[0], x[1], x[2]);
  } else {
    text = panel_state.status_message;
  }
  PlatRect r = to_rect(p.status_text);
  r.left += 3;
  plat_draw_text(dc, text, r, PLAT_DT_LEFT | PLAT_DT_VCENTRE);
  plat_set_bk_mode(dc, old_mode);
}

}  // namespace

std::string view_format_value(double value) {
  switch (controller_def.unit) {
    case 1000: return plat_format("\t\t%9.3f", value);
    case 100: return plat_format("\t\t%8.2f", value);
    default: return plat_format("\t\t%10.4f", value);
  }
}

// The rectangle and the caption of a panel button; no rectangle for a number
// that names no button.
static std::string panel_button(int button, const PanelRect** r) {
  const PanelLayout& p = panel_layout;
  *r = nullptr;
  switch (button) {
    case PANEL_CONTROL_POINT: *r = &p.control_point; return app_text("\tControl Point", "\t制御点座標値");
    case PANEL_D_CODE: *r = &p.d_code; return app_text("\tD-Code", "\t径補正値");
    case PANEL_H_CODE: *r = &p.h_code; return app_text("\tH-Code", "\t長補正値");
    case PANEL_WORKPIECE: *r = &p.workpiece; return app_text("\tWorkpiece", "\tﾜｰｸ座標");
    case PANEL_GET: *r = &p.get; return "\tGET";
    case PANEL_PUT: *r = &p.put; return "\tPUT";
    case PANEL_WORK: *r = &p.work; return app_text("\tWork\t", "\t被切削材\t");
    case PANEL_PITCH:
      *r = &p.pitch;
      return app_state.english_ui ? plat_format("\tPitch:%5.3f\t", work_grid.pitch)
                                  : plat_format("\t精度:%5.3f\t", work_grid.pitch);
    default: {
      // The axis buttons are numbered in pairs, minus before plus, from X to Z. An offset of 3
      // from PANEL_X_MINUS gives k = 1 and plus, the Y plus button. Reordering these constants
      // would break the arithmetic.
      if (button < PANEL_X_MINUS || button > PANEL_Z_PLUS) return {};
      const int k = (button - PANEL_X_MINUS) / 2;
      const bool plus = (button - PANEL_X_MINUS) % 2 == 1;
      *r = plus ? &p.plus[k] : &p.minus[k];
      return plus ? "\t+" : "\t-";
    }
  }
}

// Draws one button sunken while pressed and raised otherwise, so calling it again with 0 releases
// it on screen. A number that names no button leaves r null and draws nothing.
void view_paint_panel_button(int button, int pressed) {
  const PlatDC dc = panel_dc();
  if (!dc) return;
  const PanelRect* r;
  const std::string text = panel_button(button, &r);
  if (!r) return;
  cell(dc, *r, text, pressed ? kSunken : kRaised);
}

// Repaints everything, so the order matters: the blank panel cell comes first and covers whatever
// was there, and the later cells are drawn on top of it.
void view_paint_side_panel() {
  const PlatDC dc = panel_dc();
  if (!dc) return;
  PanelLayout& p = panel_layout;
  plat_select_font(dc, gdi_objects.panel_font);
  cell(dc, p.panel, "", kRaised);

  // The controller's name in its own colours.
  const ControllerDef& c = controller_def;
  const PlatColor fg = plat_rgb(c.name_colour[0], c.name_colour[1], c.name_colour[2]);
  const PlatColor bg = plat_rgb(c.name_back[0], c.name_back[1], c.name_back[2]);
  plat_fill_rect_colour(dc, to_rect(p.caption), bg);
  // The old colours and mode are kept and put back after the caption, so that the controller's
  // colours do not carry over into later drawing.
  const PlatColor old_text = plat_set_text_colour(dc, fg);
  const PlatColor old_bk = plat_set_bk_colour(dc, bg);
  const int old_mode = plat_set_bk_mode(dc, PLAT_OPAQUE);
  plat_draw_text(dc, std::string(c.name, strnlen(c.name, sizeof c.name)), to_rect(p.caption),
                 PLAT_DT_CENTRE | PLAT_DT_VCENTRE);
  plat_set_text_colour(dc, old_text);
  plat_set_bk_colour(dc, old_bk);
  plat_set_bk_mode(dc, old_mode);

  view_paint_panel_button(PANEL_CONTROL_POINT, 0);
  for (int b = PANEL_X_MINUS; b <= PANEL_Z_PLUS; ++b) view_paint_panel_button(b, 0);
  view_paint_position_labels();
  // Forced, because the blank panel has just erased the old numbers. Without it, unchanged
  // positions would be skipped and stay empty.
  view_paint_positions(1);
  for (int b : {PANEL_D_CODE, PANEL_H_CODE, PANEL_WORKPIECE}) view_paint_panel_button(b, 0);
  // GET and PUT are drawn only when their options are on; otherwise the blank panel shows in their
  // place.
  if (panel_state.sync_get) view_paint_panel_button(PANEL_GET, 0);
  if (panel_state.sync_put) view_paint_panel_button(PANEL_PUT, 0);
  view_paint_stop_cells();
  view_paint_point_labels();
  cell(dc, p.measured_title, app_text("\tMeasured Data", "\t計測位置のデータ"), PLAT_SBT_NOBORDERS);
  // The row number is also the index into measure_label. Row 0 is never drawn, and rows 2 to 4 are
  // null because view_paint_point_labels has already written the axis names there.
  static const char* const labels[12][2] = {
      {"", ""},
      {"\tCount", "\t点数"},
      {nullptr, nullptr},
      {nullptr, nullptr},
      {nullptr, nullptr},
      {"\tDelta-X", "\tX増分"},
      {"\tDelta-Y", "\tY増分"},
      {"\tDelta-Z", "\tZ増分"},
      {"\tDis", "\t距離"},
      {"\tR(X)", "\tR値(X)"},
      {"\tR(Y)", "\tR値(Y)"},
      {"\tR(3PT)", "\tR値(3PT)"},
  };
  for (int k = 1; k <= 11; ++k)
    if (labels[k][0]) cell(dc, p.measure_label[k], app_text(labels[k][0], labels[k][1]), kSunken);
  view_paint_point_count();
  view_paint_measure_results();
  view_paint_panel_button(PANEL_WORK, 0);
  view_paint_panel_button(PANEL_PITCH, 0);
  view_paint_work_extents();
  view_paint_status_line();
}

// Fills the label and text cells according to status_line_mode. Each mode sets the border between
// them first, since a long nested file name may have pushed it to the right. Painting also changes
// state: several modes reset picked_line, while the picked point and not cut modes leave it alone.
void view_paint_status_line() {
  const PlatDC dc = panel_dc();
  if (!dc) return;
  PanelLayout& p = panel_layout;
  std::string label, text;
  switch (status_line_mode) {
    case STATUS_NO_PROGRAM:
      set_status_text_left(220);
      label = app_text("\tNcdata\t", "\tNCﾃﾞｰﾀ\t");
      text = app_text("- Not Selected -", "- 未選択 -");
      break;
    case STATUS_PROGRAM_NAME:
      set_status_text_left(220);
      label = app_text("\tNcdata\t", "\tNCﾃﾞｰﾀ\t");
      text = file_name_of(app_state.nc_path);
      // Showing the program name also sets the shown line back to 1.
      panel_state.shown_line = 1;
      measure_state.picked_line = 0;
      break;
    case STATUS_CURRENT_BLOCK: {
      const char* nested = nested_file_name();
      if (nested) {
        label = plat_format("\t\t%s", nested);
        const int width = plat_get_text_extent(dc, nested).cx;
        // The label widens with the file name but never ends left of 220: a name 100 pixels wide
        // gives 250, while one of 60 would give 210 and is raised to 220.
        set_status_text_left(std::max(220, width + 150));
      } else {
        label = plat_format("\t\t%ld:", static_cast<long>(nc_block_state.line_no));
        set_status_text_left(220);
      }
      if (reader_plugin_active()) {
        text = reader_move_text();
      } else {
        text = shown_block_text();
        // In a nested file the label holds the file name, so the line number goes in front of the
        // block text. In the main program the label already shows it.
        if (nested) text = plat_format("%8ld:", static_cast<long>(nc_block_state.display_line_no)) + text;
      }
      measure_state.picked_line = 0;
      break;
    }
    case STATUS_NOT_CUT:
      set_status_text_left(220);
      text = app_text("Not Cut", "そこは選択中のNCデータで切削されていません");
      break;
    case STATUS_MESSAGE:
      set_status_text_left(220);
      text = panel_state.status_message;
      measure_state.picked_line = 0;
      break;
    case STATUS_PICKED_POINT:
      set_status_text_left(220);
      paint_picked_point(dc);
      // paint_picked_point has drawn both cells itself; going on to the common code would cover
      // them with empty ones.
      return;
    // Both strings stay empty, so the cells below are drawn blank and the previous message
    // disappears.
    default:  // EMPTY
      set_status_text_left(220);
      break;
  }
  cell(dc, p.status_label, label, kSunken);
  cell(dc, p.status_text, text, kSunken);
}

// The mode is stored before any check, so even when nothing can be drawn now, the next paint of
// the status line uses it.
void view_show_status_line(PlatWindow window, int mode) {
  status_line_mode = mode;
  if (app_state.automatic_mode) return;
  // A context is already open, so the line is drawn into it and only the status strip is flushed,
  // without waiting for the rest of the window.
  if (plat_dc_state(view_surface.paint)) {
    view_paint_status_line();
    if (plat_is_window(view_surface.paint_window))
      plat_flush_window(view_surface.paint_window, PlatRect{140, 0, view_surface.client_rect.right, 15});
    return;
  }
  if (!window || !plat_is_window(window)) return;
  // view_paint_status_line draws only through view_surface.paint, so it has to run between the
  // begin and end of a window context.
  view_begin_window_dc(window);
  view_paint_status_line();
  view_end_window_dc(window);
}

// The cell of the current stop mode is sunken and the others are raised. GO and ESC carry text
// only during a pause, where stop_blink switches the words on and off inside an unchanged raised
// frame.
void view_paint_stop_cells() {
  const PlatDC dc = panel_dc();
  if (!dc) return;
  PanelLayout& p = panel_layout;
  const int mode = run_state.stop_mode;
  cell(dc, p.m01, "\tM01", mode == STOP_M00_M01 ? kSunken : kRaised);
  cell(dc, p.single, app_text("\tSingle", "\tｼﾝｸﾞﾙ"), mode == STOP_SINGLE_BLOCK ? kSunken : kRaised);
  cell(dc, p.define, app_text("\tDefine", "\t指定"), mode == STOP_POSITIONS ? kSunken : kRaised);
  cell(dc, p.none, app_text("\tNone", "\tﾉﾝｽﾄｯﾌﾟ"), mode == STOP_NONE ? kSunken : kRaised);
  if (run_state.paused) {
    if (run_state.wait_pending) return;  // the wait file's state stays shown
    const bool on = run_state.stop_blink != 0;
    cell(dc, p.go, on ? "\tGO" : "\t", kRaised);
    cell(dc, p.esc, on ? "\tESC" : "\t", kRaised);
  } else {
    cell(dc, p.go, "\t ", PLAT_SBT_RTLREADING);
    cell(dc, p.esc, "\t ", PLAT_SBT_RTLREADING);
  }
}

// The suffix uses the same position_mode test as view_paint_positions, and the two must stay in
// step or a label would name the wrong coordinates.
void view_paint_position_labels() {
  const PlatDC dc = panel_dc();
  if (!dc) return;
  for (int k = 0; k < 3; ++k)
    cell(dc, panel_layout.position_label[k], axis_label(k, display_options.position_mode == 1 ? "" : "m"), kSunken);
}

void view_paint_point_labels() {
  const PlatDC dc = panel_dc();
  if (!dc) return;
  // The w suffix needs both point mode and a selected work offset; in all other cases the axes are
  // marked m.
  const bool work = display_options.point_mode && nc_modal_state.work_offset_index != 0;
  for (int k = 0; k < 3; ++k) cell(dc, panel_layout.measure_label[2 + k], axis_label(k, work ? "w" : "m"), kSunken);
}

// Redraws only the coordinates that differ from those last shown, unless force is set or nothing
// has been shown yet. Without a context it returns before storing anything, so a change not yet
// drawn is still noticed next time.
void view_paint_positions(int force) {
  const PlatDC dc = panel_dc();
  if (!dc) return;
  PanelState& s = panel_state;
  for (int k = 0; k < 3; ++k) {
    double v = run_state.control_point[k];
    // With a control point of 10 and a work offset of -50, mode 1 shows 10 and the other modes
    // show -40.
    if (display_options.position_mode != 1) v += work_placement.work_offset[k];
    if (!force && s.position_shown && v == s.shown_position[k]) continue;
    cell(dc, panel_layout.position_value[k], view_format_value(v), kSunken);
    s.shown_position[k] = v;
  }
  s.position_shown = 1;
}

void view_paint_work_extents() {
  const PlatDC dc = panel_dc();
  if (!dc) return;
  PanelLayout& p = panel_layout;
  const WorkGrid& g = work_grid;
  static const char* const labels[6][2] = {{"\tMax-X", "\t最大Ｘ値"}, {"\tMax-Y", "\t最大Ｙ値"}, {"\tMax-Z", "\t最大Ｚ値"},
                                           {"\tMin-X", "\t最小Ｘ値"}, {"\tMin-Y", "\t最小Ｙ値"}, {"\tMin-Z", "\t最小Ｚ値"}};
  // The order must match the label rows above: the three maxima, then the three minima, each as X,
  // Y, Z.
  const double values[6] = {g.max_x, g.max_y, g.top_z, g.origin_x, g.origin_y, g.bottom_z};
  const bool work = g.state != WORK_NONE;
  for (int k = 0; k < 6; ++k) {
    cell(dc, p.extent_label[k], work ? app_text(labels[k][0], labels[k][1]) : "\tundefined", kSunken);
    cell(dc, p.extent_value[k], work ? view_format_value(values[k]) : "\tundefined", kSunken);
  }
}

void view_paint_point_count() {
  const PlatDC dc = panel_dc();
  if (!dc) return;
  PanelLayout& p = panel_layout;
  cell(dc, p.measure_value[1], plat_format("\t\t%5ld", static_cast<long>(point_list.count)), kSunken);
  for (int k = 0; k < 3; ++k) {
    // With no points the coordinates are dashes, except in probe mode, where picked_point is shown
    // even though the list is empty.
    if (point_list.count == 0 && mouse_mode != MOUSE_PROBE) {
      cell(dc, p.measure_value[2 + k], "\t-", kSunken);
      continue;
    }
    double v = measure_state.picked_point[k];
    // The picked point is held without the work offset, which is added only when point mode is
    // off.
    if (!display_options.point_mode) v += work_placement.work_offset[k];
    cell(dc, p.measure_value[2 + k], view_format_value(v), kSunken);
  }
}

// Writes two values into rows 7 and 8, the same cells view_paint_measure_results uses for Delta-Z
// and the distance, so whichever runs last is what shows. Kind 0 prints the numbers, 1 a dash, and
// other kinds the word none.
void view_paint_section_values(int kind, double first, double second) {
  const PlatDC dc = panel_dc();
  if (!dc) return;
  PanelLayout& p = panel_layout;
  const double v[2] = {first, second};
  for (int k = 0; k < 2; ++k) {
    std::string text;
    // Values that would round to zero at five decimals are set to 0.0; otherwise -0.000004 would
    // print as -0.00000.
    if (kind == 0) text = plat_format("\t\t%10.5f", std::fabs(v[k]) < 5e-6 ? 0.0 : v[k]);
    else if (kind == 1) text = "\t-";
    else text = "\tnone";
    cell(dc, p.measure_value[7 + k], text, kSunken);
  }
}

// Fills rows 5 to 11 from the stored results, or with dashes when the point list is empty, so
// results of removed points do not stay visible.
void view_paint_measure_results() {
  const PlatDC dc = panel_dc();
  if (!dc) return;
  PanelLayout& p = panel_layout;
  if (point_list.count == 0) {
    for (int k = 5; k <= 11; ++k) cell(dc, p.measure_value[k], "\t-", kSunken);
    return;
  }
  const MeasureState& m = measure_state;
  for (int k = 0; k < 3; ++k) cell(dc, p.measure_value[5 + k], view_format_value(m.delta[k]), kSunken);
  cell(dc, p.measure_value[8], view_format_value(m.distance), kSunken);
  // A radius of 10000 or more in either direction counts as flat: -12000 shows *PLANE*, while 9999
  // is still printed as a number.
  const double r[2] = {m.radius_x, m.radius_y};
  for (int k = 0; k < 2; ++k)
    cell(dc, p.measure_value[9 + k], std::fabs(r[k]) >= 10000.0 ? "\t*PLANE*" : view_format_value(r[k]), kSunken);
  std::string r3;
  // The three point radius uses the same limit but shows *LINE*. Here exactly 0 gives a dash,
  // whereas a zero X or Y radius is printed as a number.
  if (std::fabs(m.radius_3pt) >= 10000.0) r3 = "\t*LINE*";
  else if (m.radius_3pt != 0) r3 = view_format_value(m.radius_3pt);
  else r3 = "\t-";
  cell(dc, p.measure_value[11], r3, kSunken);
}
