// The view's drawing objects and the window drawing context.
#include "view/gdi.h"

#include <algorithm>

#include "config/plugins.h"
#include "config/services.h"
#include "platform/window.h"
#include "work/current_tool.h"

// Makes, recolours and deletes the pens, brushes, shade ramps and cursors that drawing uses, and
// opens and closes the drawing context of a window. The handles live in gdi_objects, and the
// colours behind them come from color_set. view_create_gdi_resources fills the whole set,
// view_apply_colour_changes remakes just the objects whose edited colour differs, and
// view_delete_gdi_resources empties the set again. Creating overwrites handles without deleting
// them, so a delete has to come before any second create. Window drawing runs between
// view_begin_window_dc and view_end_window_dc, which share the context kept in view_surface.
GdiObjects gdi_objects;

namespace {

constexpr PlatColor kRed = plat_rgb(255, 0, 0);

// Pens are made through here so that objects_made counts them. The counter records creations:
// deleting an object does not lower it.
PlatPen make_pen(int style, int width, PlatColor colour) {
  ++gdi_objects.objects_made;
  return plat_create_pen(style, width, colour);
}

// The handle value changes, so a copy of the old handle taken elsewhere is stale afterwards.
void remake_pen(PlatPen* pen, PlatColor colour) {
  plat_delete_pen(*pen);
  *pen = make_pen(PLAT_PEN_SOLID, 1, colour);
}

// Overwrites the three handles; a set already in use has to go through remake_path_pens, which
// deletes it first.
void make_path_pens(PathPens* p, PlatColor colour) {
  p->solid = make_pen(PLAT_PEN_SOLID, 1, colour);
  p->dot = make_pen(PLAT_PEN_DOT, 1, colour);
  p->dash_dot = make_pen(PLAT_PEN_DASH_DOT, 1, colour);
}

void delete_path_pens(PathPens* p) {
  plat_delete_pen(p->solid);
  plat_delete_pen(p->dot);
  plat_delete_pen(p->dash_dot);
  *p = PathPens{};
}

void remake_path_pens(PathPens* p, PlatColor colour) {
  delete_path_pens(p);
  make_path_pens(p, colour);
}

// The delete must come first, because creating a ramp overwrites its brush handles and the old
// brushes could no longer be reached.
void remake_ramp(int base, PlatColor colour) {
  view_delete_shade_ramp(base);
  view_create_shade_ramp(base, colour);
}

// Colours of the ramps PEN1..PEN3 in the current colour mode.
PlatColor first_pen_ramp_colour(int k) {  // k = 1..3
  // Mode 0 shows the pens' own colours; otherwise ramps 1, 2 and 3 stand for up cut, down cut and
  // vertical cut.
  const ColorSet& c = color_set;
  if (c.colour_mode == 0) return c.pen_colour[k];
  return k == 1 ? c.up_cut : k == 2 ? c.down_cut : c.vertical_cut;
}

// Reader slots and colours that get path pens: what the registry reports,
// limited to the pen table whatever a plug-in claims.
int reader_slots() { return std::clamp(plugin_registry.read.count, 0, VIEW_READER_SLOTS); }
// The smaller of both table sizes is the limit because the same index reads the registry's colours
// and writes the pen table. The slot must already lie below reader_slots().
int reader_colours(int slot) {
  return std::clamp(plugin_registry.read.path_colour_count[slot], 0,
                    std::min(VIEW_READER_COLOURS, PLUGIN_PATH_COLOURS));
}

void make_cursors() {
  GdiObjects& o = gdi_objects;
  o.cursor_arrow = plat_system_cursor(PLAT_CURSOR_ARROW);
  o.cursor_wait = plat_system_cursor(PLAT_CURSOR_WAIT);
  const struct {
    PlatCursor* field;
    int id;
  } table[] = {
      {&o.cursor_rotate, 247},           {&o.cursor_zoom, 243},
      {&o.cursor_pan, 245},              {&o.cursor_light, 257},
      {&o.cursor_pick, 248},             {&o.cursor_welding, 249},
      {&o.cursor_grinder, 241},          {&o.cursor_grinding, 242},
      {&o.cursor_paper, 246},            {&o.cursor_probe, 240},
      {&o.cursor_brush, 255},            {&o.cursor_hera, 244},
      {&o.cursor_watch_at_height, 265},  {&o.cursor_watch_any, 266},
      {&o.cursor_zoom_rect, 250},        {&o.cursor_corner_top_left, 251},
      {&o.cursor_corner_bottom_right, 252}, {&o.cursor_corner_top_right, 253},
      {&o.cursor_corner_bottom_left, 254},  {&o.cursor_view_spin, 238},
      {&o.cursor_light_spin, 258},
  };
  for (const auto& t : table) *t.field = shell_services.load_cursor(t.id);  // 0: no such image
}

}  // namespace

// Maps a shade number to a darker or lighter variant of the colour, channel by channel. Below 25
// the channel rises linearly from 40 % of its value; from 25 on it moves towards 255, reached at
// shade 49. For a channel of 200, shade 0 gives 80, shade 10 gives 128, shade 25 gives 200 and
// shade 37 gives 227.
PlatColor view_shade_colour(PlatColor colour, int shade) {
  const double ch[3] = {static_cast<double>(plat_red(colour)), static_cast<double>(plat_green(colour)),
                        static_cast<double>(plat_blue(colour))};
  int out[3];
  for (int k = 0; k < 3; ++k) {
    const double c = ch[k];
    double v;
    if (shade < 25) {
      v = c * (0.024 * shade) + c * 0.4;
    } else {
      // The two pieces meet here: t is 0 at shade 25, and the lower formula would also give the
      // full channel, 0.024 * 25 + 0.4 = 1.
      const double t = (shade - 25) * (1.0 / 24);
      v = c + t * (255 - c);
    }
    // The cast drops the fraction, and the clamp keeps shades outside the ramp from leaving the
    // byte range.
    out[k] = std::clamp(static_cast<int>(v), 0, 255);
  }
  return plat_rgb(out[0], out[1], out[2]);
}

void view_create_shade_ramp(int base, PlatColor colour) {
  // A ramp must fit into the brush table as a whole; otherwise nothing is made and the table stays
  // as it was.
  if (base < 0 || base + VIEW_SHADES > VIEW_SHADE_BRUSHES) return;
  GdiObjects& o = gdi_objects;
  for (int i = 0; i < VIEW_SHADES; ++i) {
    const PlatColor c = view_shade_colour(colour, i);
    o.shade_colour[base + i] = c;
    o.shade_brush[base + i] = plat_create_solid_brush(c);
    ++o.objects_made;
  }
}

void view_delete_shade_ramp(int base) {
  if (base < 0 || base + VIEW_SHADES > VIEW_SHADE_BRUSHES) return;
  // The brush handles are cleared, while the entries in shade_colour keep their last values.
  for (int i = base; i < base + VIEW_SHADES; ++i) {
    plat_delete_brush(gdi_objects.shade_brush[i]);
    gdi_objects.shade_brush[i] = 0;
  }
}

PlatColor view_tool_top_colour() {
  if (color_set.tool_top_specified) return color_set.tool_top;
  // Without a colour of its own the tool top follows the current tool's pen, with pen numbers
  // outside 0 to 7 pulled to the nearest end.
  return color_set.pen_colour[std::clamp(current_tool.pen, 0, 7)];
}

void view_create_gdi_resources() {
  GdiObjects& o = gdi_objects;
  const ColorSet& c = color_set;
  // Connects the work and cutting code to the camera's projection and centring, and hands over the
  // display step as it stands at this moment.
  view_install_work_hooks();
  make_cursors();

  o.null_pen = make_pen(PLAT_PEN_NULL, 1, 0);
  o.red_pen = make_pen(PLAT_PEN_SOLID, 1, kRed);
  o.red_dot_pen = make_pen(PLAT_PEN_DOT, 1, kRed);
  o.red_dot2_pen = make_pen(PLAT_PEN_DOT, 2, kRed);
  o.green_pen = make_pen(PLAT_PEN_SOLID, 1, plat_rgb(0, 255, 0));
  o.grey_pen = make_pen(PLAT_PEN_SOLID, 1, plat_rgb(191, 191, 191));

  o.work_pen = make_pen(PLAT_PEN_SOLID, 1, c.pen_colour[0]);
  // The colour is stored beside the pen, so the colour the pen was made with can be compared with
  // a later result of view_tool_top_colour.
  o.tool_top_pen_colour = view_tool_top_colour();
  o.tool_top_pen = make_pen(PLAT_PEN_SOLID, 1, o.tool_top_pen_colour);
  o.tool_side_pen = make_pen(PLAT_PEN_SOLID, 1, c.tool_side);
  o.arbor_pen = make_pen(PLAT_PEN_SOLID, 1, c.arbor);
  o.attachment_pen = make_pen(PLAT_PEN_SOLID, 1, c.attachment);
  make_path_pens(&o.top_path_pens, c.top_path);
  make_path_pens(&o.control_path_pens, c.control_path);
  make_path_pens(&o.cut_path_pens, c.cut_path);
  o.construction_pen = make_pen(PLAT_PEN_SOLID, 1, c.construction);
  o.plus_pen = make_pen(PLAT_PEN_SOLID, 1, c.plus);
  o.minus_pen = make_pen(PLAT_PEN_SOLID, 1, c.minus);

  // Counts and colours are read from the registry now, so readers registered later get no pens
  // until the resources are created again.
  for (int s = 0; s < reader_slots(); ++s)
    for (int k = 0; k < reader_colours(s); ++k)
      make_path_pens(&o.reader_path_pens[s][k], static_cast<PlatColor>(plugin_registry.read.path_colour[s][k]));

  view_create_shade_ramp(RAMP_WORK, c.pen_colour[0]);
  view_create_shade_ramp(RAMP_WORK2, c.work2);
  // Ramps lie 50 entries apart: pen 1 starts at RAMP_PEN1 and pen 4 at RAMP_PEN1 + 150. The first
  // three depend on the colour mode, the other four do not.
  for (int k = 1; k <= 3; ++k) view_create_shade_ramp(RAMP_PEN1 + 50 * (k - 1), first_pen_ramp_colour(k));
  for (int k = 4; k <= 7; ++k) view_create_shade_ramp(RAMP_PEN1 + 50 * (k - 1), c.pen_colour[k]);
  view_create_shade_ramp(RAMP_PENKI, c.penki);
  view_create_shade_ramp(RAMP_ALERT, kRed);

  o.background_brush = plat_create_solid_brush(c.background);
  ++o.objects_made;
}

void view_delete_gdi_resources() {
  GdiObjects& o = gdi_objects;
  ViewSurface& v = view_surface;
  plat_delete_dc(v.memory_dc);
  v.memory_dc = 0;
  v.view_bitmap = PlatSurface{};
  v.view_clip = PlatRect{};
  plat_delete_brush(o.background_brush);
  // Steps through the table one ramp at a time, which covers every ramp without naming it.
  for (int base = 0; base < VIEW_SHADE_BRUSHES; base += VIEW_SHADES) view_delete_shade_ramp(base);
  // Covers the full pen table rather than the registry's present counts, which may have changed
  // since the pens were made.
  for (auto& slot : o.reader_path_pens)
    for (PathPens& p : slot) delete_path_pens(&p);
  for (PlatPen* p : {&o.null_pen, &o.red_pen, &o.red_dot_pen, &o.red_dot2_pen, &o.green_pen, &o.grey_pen,
                     &o.work_pen, &o.tool_top_pen, &o.tool_side_pen, &o.arbor_pen, &o.attachment_pen,
                     &o.construction_pen, &o.plus_pen, &o.minus_pen}) {
    plat_delete_pen(*p);
    *p = 0;
  }
  delete_path_pens(&o.top_path_pens);
  delete_path_pens(&o.control_path_pens);
  delete_path_pens(&o.cut_path_pens);
  plat_delete_font(o.panel_font);
  o.panel_font = 0;
  o.background_brush = 0;
  // Cursors are shared resources: they stay.
}

// Brings the live colours in line with edited_colours and remakes what depends on them. An
// unchanged colour keeps its objects and handles.
void view_apply_colour_changes() {
  GdiObjects& o = gdi_objects;
  ColorSet& live = color_set;
  EditedColours& ed = edited_colours;
  // Copies one edited colour when it differs; true when it did.
  auto take = [](PlatColor* live_c, PlatColor edited_c) {
    if (*live_c == edited_c) return false;
    *live_c = edited_c;
    return true;
  };
  if (take(&live.pen_colour[0], ed.pen_colour[0])) {
    remake_pen(&o.work_pen, live.pen_colour[0]);
    remake_ramp(RAMP_WORK, live.pen_colour[0]);
  }
  for (int k = 1; k <= 7; ++k) {
    // PEN1..PEN3 hold the cut-direction colours in cut-direction mode.
    if (take(&live.pen_colour[k], ed.pen_colour[k]) && (k >= 4 || live.colour_mode == 0))
      remake_ramp(RAMP_PEN1 + 50 * (k - 1), live.pen_colour[k]);
  }
  // As with the pens above, take() stands first in the condition: the new colour is stored even
  // when the ramps currently show the other set, and is then there when they are next built for
  // this mode.
  const PlatColor ed_dir[3] = {ed.up_cut, ed.down_cut, ed.vertical_cut};
  PlatColor* live_dir[3] = {&live.up_cut, &live.down_cut, &live.vertical_cut};
  for (int k = 0; k < 3; ++k)
    if (take(live_dir[k], ed_dir[k]) && live.colour_mode == 1) remake_ramp(RAMP_PEN1 + 50 * k, *live_dir[k]);
  if (take(&live.penki, ed.penki)) remake_ramp(RAMP_PENKI, live.penki);
  if (take(&live.work2, ed.work2)) remake_ramp(RAMP_WORK2, live.work2);
  if (take(&live.tool_top, ed.tool_top)) {
    // The pen colour is asked for again instead of using live.tool_top, which counts only when
    // tool_top_specified is set.
    o.tool_top_pen_colour = view_tool_top_colour();
    remake_pen(&o.tool_top_pen, o.tool_top_pen_colour);
  }
  if (take(&live.tool_side, ed.tool_side)) remake_pen(&o.tool_side_pen, live.tool_side);
  if (take(&live.arbor, ed.arbor)) remake_pen(&o.arbor_pen, live.arbor);
  if (take(&live.attachment, ed.attachment)) remake_pen(&o.attachment_pen, live.attachment);
  if (take(&live.top_path, ed.top_path)) remake_path_pens(&o.top_path_pens, live.top_path);
  if (take(&live.control_path, ed.control_path)) remake_path_pens(&o.control_path_pens, live.control_path);
  if (take(&live.cut_path, ed.cut_path)) remake_path_pens(&o.cut_path_pens, live.cut_path);
  if (take(&live.construction, ed.construction)) remake_pen(&o.construction_pen, live.construction);
  if (take(&live.plus, ed.plus)) remake_pen(&o.plus_pen, live.plus);
  if (take(&live.minus, ed.minus)) remake_pen(&o.minus_pen, live.minus);
  if (take(&live.background, ed.background)) {
    plat_delete_brush(o.background_brush);
    o.background_brush = plat_create_solid_brush(live.background);
    ++o.objects_made;
  }
}

// Makes the context that drawing uses until view_end_window_dc. If the window has no surface, it
// returns before touching the state, so an earlier context stays in place.
void view_begin_window_dc(PlatWindow window) {
  ViewSurface& v = view_surface;
  PlatSurface* surface = plat_window_surface(window);
  if (!surface) return;
  if (v.paint) plat_delete_dc(v.paint);  // pairs do not nest: an unreleased context is dropped
  v.paint = plat_create_dc(surface);
  v.paint_window = window;
  v.client_rect = plat_get_client_rect(window);
  // The status text reaches to the right edge of the client area, so it has to follow each newly
  // read rectangle.
  panel_layout.status_text.right = v.client_rect.right;
  plat_set_bk_colour(v.paint, color_set.background);
  plat_set_bk_mode(v.paint, PLAT_OPAQUE);  // polygons always fill even-odd
  plat_select_font(v.paint, gdi_objects.panel_font);
  plat_select_pen(v.paint, gdi_objects.null_pen);
}

// Does nothing without an open context, so a second call is harmless. The context is released
// before the whole client area is flushed to the window.
void view_end_window_dc(PlatWindow window) {
  ViewSurface& v = view_surface;
  if (!v.paint) return;
  plat_delete_dc(v.paint);
  v.paint = 0;
  v.paint_window = 0;
  // The window may have been destroyed since drawing began, so it is checked before its rectangle
  // is read.
  if (plat_is_window(window)) plat_flush_window(window, plat_get_client_rect(window));
}

PlatCursor view_set_cursor(PlatCursor cursor) { return plat_set_cursor(cursor); }

void view_update_cursor() {
  const GdiObjects& o = gdi_objects;
  if (!drag_state.spinning) view_set_cursor(o.cursor_arrow);
  else view_set_cursor(drag_state.rotate_mode ? o.cursor_view_spin : o.cursor_light_spin);
}

// Picks the corner that the pointer forms relative to the anchor, with y growing downwards. From
// anchor (100, 100), pointer (150, 80) gives the top right cursor. Equal coordinates count as left
// and above, so a pointer still on the anchor gives top left.
PlatCursor view_zoom_corner_cursor(int anchor_x, int anchor_y, int x, int y) {
  const GdiObjects& o = gdi_objects;
  const bool right = x > anchor_x, below = y > anchor_y;
  if (right) return below ? o.cursor_corner_bottom_right : o.cursor_corner_top_right;
  return below ? o.cursor_corner_bottom_left : o.cursor_corner_top_left;
}
