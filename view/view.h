// The work view's records: camera and light, the drawing surfaces and redraw
// requests, the display step and paint order of the grid, the projected grid,
// the fixed cell layout of the side panel and status line. The display
// switches and colours that the settings fill are in config/display.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/display.h"
#include "platform/handles.h"
#include "platform/raster.h"
#include "work/stroke.h"

// ---- ViewState and ViewLight ------------------------------------------------------

// Azimuth sectors that decide how the renderer nests its loops (the exact
// angles 0, 90, 180 and 270 are sectors of their own).
enum DrawOrderCase {
  DRAW_ORDER_AZ_0 = 0,      // a = 0
  DRAW_ORDER_0_45 = 1,      // 0 < a < 45
  DRAW_ORDER_45_90 = 2,     // 45 <= a < 90
  DRAW_ORDER_AZ_90 = 3,
  DRAW_ORDER_90_135 = 4,
  DRAW_ORDER_135_180 = 5,
  DRAW_ORDER_AZ_180 = 6,
  DRAW_ORDER_180_225 = 7,
  DRAW_ORDER_225_270 = 8,
  DRAW_ORDER_AZ_270 = 9,
  DRAW_ORDER_270_315 = 10,
  DRAW_ORDER_315_360 = 11,
};

// The camera. Model coordinates are grid coordinates (node (col, row) at
// X = col * pitch, Y = row * pitch, Z as stored); screen coordinates are
// client pixels, X right, Y down.
struct ViewState {
  float azimuth_deg = 315.0f;        // ANGLE-A, [0, 360)
  float elevation_deg = 45.0f;       // ANGLE-B, [0, 90]; 0 plan view, 90 side view
  float home_azimuth_deg = 315.0f;   // as read, for the home view
  float home_elevation_deg = 45.0f;
  double azimuth = 315.0;            // copies taken by view_update_angles; the projection reads these
  double elevation = 45.0;
  double cos_az = 0.70710678118654757, sin_az = -0.70710678118654746;
  double cos_el = 0.70710678118654757, sin_el = -0.70710678118654746;  // of MINUS the elevation
  double view_vector[3] = {0.5, -0.5, 0.70710678118654757};  // unit vector towards the viewer
  double zoom = 1.0;                 // pixels per mm
  double expand_rate = 5.0;          // zoom step of the keyboard zoom (EXPAND RATE)
  double rotation_centre[3] = {100, 100, 100};  // model point at the screen centre
  double cursor_point[3] = {};       // model point under the cursor (each cursor pick)
  double screen_centre[2] = {50, 50};  // client pixel of the rotation centre
  int perspective = 1;               // 0 when PERSPECTIVE is OFF
  double eye_distance = 300.0;       // eye to rotation centre (mm), perspective only
  int draw_order_case = DRAW_ORDER_315_360;  // DrawOrderCase of the azimuth
  int ctrl_key_down = 0;             // the main window's record of the Ctrl key (its key messages)
};
extern ViewState view_state;

struct ViewLight {
  double light_azimuth = 0;                 // degrees [0, 360)
  double light_polar = 0;                   // degrees from +Z
  double light_elevation = 0;               // degrees [-90, 90] above the screen-horizontal plane (drag)
  double light_vector[3] = {0.0, 0.0, 1.0}; // unit vector towards the light
  double drag_axis_angle = 0, drag_along = 0, drag_radius = 0;  // decomposition made by the light drag
  int flat_shade = 0;                       // shade 0..49 of an upward normal (each full render)
};
extern ViewLight view_light;

// ---- Camera and projection (view/camera.cpp) -------------------------------------------

// Takes ViewSettings (the settings file) into the camera and the light
// (view/view_settings.cpp).
void view_apply_settings();

// Screen coordinates are kept well inside the int range, so that sums and
// differences of two of them never overflow.
constexpr int VIEW_SCREEN_LIMIT = 1000000000;

// A double truncated toward zero and saturated to +-VIEW_SCREEN_LIMIT; NaN
// gives -VIEW_SCREEN_LIMIT (off every screen).
inline int view_screen_int(double v) {
  if (!(v == v)) return -VIEW_SCREEN_LIMIT;
  if (v >= VIEW_SCREEN_LIMIT) return VIEW_SCREEN_LIMIT;
  if (v <= -VIEW_SCREEN_LIMIT) return -VIEW_SCREEN_LIMIT;
  return static_cast<int>(v);
}

// Projects the model point to client pixels for the current camera (only
// reads view_state, so the cutting workers may call it while the UI thread
// waits). Writes both coordinates and returns sy.
int view_project_point(double x, double y, double z, int* sx, int* sy);
// The same; kept as the name that the wall profiles and the tool figure use.
inline int view_project_point_int(double x, double y, double z, int* sx, int* sy) {
  return view_project_point(x, y, z, sx, sy);
}
// DrawOrderCase of an azimuth in degrees.
int view_draw_order_case(double azimuth_deg);
// Takes the two angles into the projection (cosines, sines, view vector) and,
// with a work, recomputes the paint order and the draw-order case.
void view_update_angles();
// Zoom so that the work (or the target box) fills the view, then the display step.
void view_fit_to_window();
void view_centre_on_cell(int col, int row);
void view_centre_on_work_middle();
void view_centre_on_stored_point();
// What the view-angle commands run after they set the angles.
void view_recentre_on_cursor_cell();
// Mode 1: light_vector from light_azimuth and light_polar; mode 2: from the drag
// decomposition, then both angles from the new vector.
void view_update_light_vector(int mode);
// The cell under the mouse cursor: remembers the cursor (client pixels) in
// drag_state, sets view_state.cursor_point and finds the node. 1 and its
// column and row, or 0 with col -1 and row 0 when no cell is there.
int view_pick_cell_at_cursor(int* col, int* row);
// Installs the view's side of the work and cutting hooks (node projection,
// centring on a new work, display-step changes).
void view_install_work_hooks();

// ---- ViewSurface and RedrawFlags ---------------------------------------------------------

// The main window's drawing targets. The main window fills the rectangles on
// create and size; the window drawing context helpers fill paint.
struct ViewSurface {
  PlatDC paint = 0;            // drawing context of the current paint or window drawing
  PlatWindow paint_window = 0; // its window
  PlatDC memory_dc = 0;        // off-screen image of the view
  PlatSurface view_bitmap;     // that image's pixels
  PlatRect view_clip;          // view_rect, selected as clip before paths and overlays
  PlatRect view_rect;          // (140, 15, client right, client bottom)
  int view_width = 0, view_height = 0;  // of view_rect; kept while the window is minimised
  int view_centre[2] = {};
  PlatRect client_rect;        // client area of the main window
};
extern ViewSurface view_surface;

struct RedrawFlags {
  int full_render = 0;    // render the work at the next paint
  int view_only = 0;      // the next paint leaves the side panel alone
  int panel_dirty = 0;
  int zoomed_in = 0;      // the last camera change was a zoom-in: project only inside the old ranges
  int zoomed_out = 0, moved = 0;
  int rendered_step = 0, rendered_mesh = 0;
};
extern RedrawFlags redraw_flags;

// The mouse drag's state: where the last step left the cursor and what the
// spin after a flick needs (axis, steps, tick of the last rotation step).
struct DragState {
  PlatPoint cursor;           // last cursor position used (client pixels)
  PlatPoint previous_cursor;  // the position before the last pick
  int64_t drag_tick = 0;      // clock (ms) of the last rotation step; 0 after a pan or zoom step
  int spin_axis = 1;          // 1 azimuth, 2 elevation (of the view, or of the light in mode LIGHT)
  int spin_steps = 0;         // signed 2.5-degree steps of the last rotation step
  int skip_cursor_pick = 0;   // the next cursor pick reports no cell (a dialog sends a view key)
  int spinning = 0;           // the view or the light keeps turning after a release
  int rotate_mode = 1;        // 1 while the spin turns the view, 0 while it turns the light
};
extern DragState drag_state;

// ---- PaintOrder and ScreenGrid (view/grid_projection.cpp) -----------------------------------

// Which grid nodes are displayed and in which order the cells are painted,
// back to front. Displayed node k along X is grid column k * display_step,
// except that the last displayed node is always the last grid column; rows
// likewise. Displayed cell k spans displayed nodes k and k + 1 (a grid one
// node wide has no cells: its last cell index is -1).
struct PaintOrder {
  int display_step = 1;
  int col_nodes = 0, row_nodes = 0;           // displayed nodes, the last grid column / row included
  int last_col_width = 1, last_row_width = 1; // grid nodes in the last displayed cell
  int col_last_node = -1, row_last_node = -1; // col_nodes - 1
  int col_last_cell = -2, row_last_cell = -2; // col_nodes - 2
  int col_nodes_2 = 2, row_nodes_2 = 2;       // col_nodes + 2: points of the wall outlines
  int col_start_cell = 0, col_end_cell = 0;   // first and last cell column in paint order
  int col_start_index = 0, col_end_index = 0; // grid column of the first / last node in paint order
  int col_dir = 1;                            // +1 ascending, -1 descending
  int col_index_step = 1;                     // +-display_step
  int row_start_cell = 0, row_end_cell = 0;
  int row_start_index = 0, row_end_index = 0;
  int row_dir = 1;
  int row_index_step = 1;
};
extern PaintOrder paint_order;

// Grid column (or row) of displayed node k along an axis whose last grid index is last.
inline int view_display_index(int k, int last_node, int step, int last) {
  return k == last_node ? last : k * step;
}

// The displayed nodes projected to the screen. Coordinates are 32-bit and
// saturated (view_screen_int), so no zoom wraps them.
struct ScreenGrid {
  int visible_col_first = 0, visible_col_last = 0;  // grid columns of on-screen displayed nodes
  int visible_row_first = 0, visible_row_last = 0;
  int col_start_cell = 0, col_end_cell = 0;  // visible ranges as cells in paint order
  int row_start_cell = 0, row_end_cell = 0;
  std::vector<PlatPoint> col_wall;  // front row's profile, then bottom under the last and the first column
  std::vector<PlatPoint> row_wall;  // front column's profile, then bottom under the last and the first row
  int bottom_corner_x[4] = {}, bottom_corner_y[4] = {};  // at min Z: (0,0), (0,last row), (last col,0), (last col,last row)
};
extern ScreenGrid screen_grid;

// flag 0: full detail; flag 1: the step from the zoom (about OPTIMIZE DOTS
// pixels a displayed cell). Then the derived counts and the paint order.
void view_compute_display_step(int flag);
void view_choose_paint_order();
// Projects the displayed nodes, the visible ranges, the wall outlines and the
// bottom corners for the current camera. Returns 0 when the projection
// buffer cannot be had (the old projection is dropped), else 1.
int view_project_work_grid();
// Counts the projections of the whole grid (the redraw keeps bounds per projection).
extern unsigned view_projection_serial;
void view_order_visible_strips();

// ---- Move paths (view/move_path.cpp) ------------------------------------------------------

// Segments of an arc or helix drawn by view_draw_move_path are capped at this.
constexpr int VIEW_MAX_ARC_SEGMENTS = 20000;

// Draws the current move into view_surface.paint with one pen of a path
// triple: the solid pen for cutting moves and arcs, the dot pen for rapids,
// the dash-dot pen for linear moves at or above the rapid threshold.
void view_draw_move_path(PlatPen solid, PlatPen dot, PlatPen dash_dot);
// Segments that an arc or helix of length L is drawn with at the move step.
int view_arc_segments(double length, double move_step);
// d = a u + b v; when |d| > 0, out = centre + radius d / |d| + lift w (else out is kept).
void view_get_point_on_circle(const double centre[3], const double u[3], const double v[3],
                              const double w[3], double radius, double a, double b, double lift,
                              double out[3]);

// ---- PanelLayout and the status line -------------------------------------------------

struct PanelRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // client pixels
};

// Fixed cells of the side panel (140 px wide) and the status line (15 px high).
// Edges that follow the client area (panel bottom, status text right) are 0
// until the first size message sets them.
struct PanelLayout {
  PanelRect panel, caption, control_point;
  PanelRect plus[3], minus[3], position_label[3], position_value[3];
  PanelRect d_code, h_code, workpiece, get, put;
  PanelRect m01, single, define, none, go, esc;
  PanelRect measured_title;
  PanelRect measure_label[12], measure_value[12];  // rows 1..11
  PanelRect work, pitch;
  PanelRect extent_label[6], extent_value[6];
  PanelRect status_label, status_text;
};
extern PanelLayout panel_layout;

enum StatusLineMode {
  STATUS_NO_PROGRAM = 0,
  STATUS_PROGRAM_NAME = 1,
  STATUS_CURRENT_BLOCK = 2,
  STATUS_NOT_CUT = 3,
  STATUS_MESSAGE = 4,
  STATUS_EMPTY = 5,
  STATUS_PICKED_POINT = 6,
};
extern int status_line_mode;  // StatusLineMode

// Sets every fixed cell rectangle of the panel and the status line.
void view_init_panel_layout();

// What the status line and the panel cells show besides the records of other
// subsystems: the caller's message, the line shown, the picked move of a
// reader plug-in, the synchronisation plug-in's panels and the values last
// drawn (so that only changed position values are redrawn).
struct PanelState {
  std::string status_message;  // MESSAGE text; with PICKED_POINT the picked line's block text
  int shown_line = 0;          // line number the status line shows
  int picked_motion = 0;       // reader plug-in: NcMotion of the picked move
  double picked_xyz[3] = {};   // reader plug-in: its end point
  int sync_get = 0;            // the synchronisation plug-in has a GET entry
  int sync_put = 0;            // ... and a PUT entry
  double shown_position[3] = {};
  int position_shown = 0;      // shown_position holds what the value cells show
  int first_paint_done = 0;
};
extern PanelState panel_state;

// ---- PointList, MeasureState and the mouse mode -----------------------------------------

// The point list (picked and stroked points) is the work's: work/stroke.h.

struct MeasureState {
  int picked_col = -1, picked_row = -1;
  double picked_point[3] = {};  // work coordinates
  double delta[3] = {};
  double distance = 0;
  double radius_x = 0, radius_y = 0;  // 10000 for collinear neighbours
  double radius_3pt = 0;              // 100000 for collinear points
  int picked_line = -99999999;
};
extern MeasureState measure_state;

enum MouseMode {
  MOUSE_PICK = 1, MOUSE_WELDING = 2, MOUSE_GRINDER = 3, MOUSE_PAPER = 4, MOUSE_PROBE = 5,
  MOUSE_BRUSH = 6, MOUSE_HERA = 7, MOUSE_WATCH_AT_HEIGHT = 8, MOUSE_WATCH_ANY = 9,
  MOUSE_ROTATE = 11, MOUSE_ZOOM = 12, MOUSE_PAN = 13, MOUSE_LIGHT = 14,
};
extern int mouse_mode;  // MouseMode

// ---- Mouse interaction, picking and measuring (view/mouse.cpp, view/pick.cpp, view/measure.cpp) ----

// The "no node was hit" value of MeasureState.picked_line.
constexpr int VIEW_NO_PICKED_LINE = -99999999;
// Radii reported for collinear nodes and points.
constexpr double VIEW_PLANE_RADIUS = 10000.0;
constexpr double VIEW_LINE_RADIUS = 100000.0;

// Client point to the model point on the plane through the rotation centre
// parallel to the screen.
void view_screen_to_world(int x, int y, double out[3]);
// The displayed grid node nearest to the point inside the front-most cell
// under it: 1 with its column and row, or 0 with col -1 and row 0.
int view_find_cell_at_point(int x, int y, int* col, int* row);
// The cursor in client pixels of the main window.
void view_cursor_client_pos(int* x, int* y);
// A mouse move to (x, y) with the button down in ROTATE, ZOOM or PAN.
void view_drag_view(int x, int y);
// Signed wheel notches: > 0 zooms in by 1.1 a notch, <= 0 zooms out.
void view_zoom_by_wheel(int notches);
// A mouse move to (x, y) with the button down in LIGHT.
void view_drag_light_direction(int x, int y);
void view_draw_light_direction(PlatDC dc, int dragging);
void view_draw_work_box_outline(PlatDC dc);
// Left click (and drag) in PICK, PROBE and the two watch modes: picks the
// node under the cursor, measures and stores it, draws the results.
void view_pick_point_on_work(PlatWindow window);
// Radius of the circle through three points; VIEW_LINE_RADIUS when they are
// (nearly) collinear.
double view_compute_radius_3pt(const float p1[3], const float p2[3], const double p3[3]);
// Signed radius through the node and its two neighbours along one axis
// (heights a = z(i-1) - z(i), b = z(i+1) - z(i), spacing p), in 0.1 mm steps;
// VIEW_PLANE_RADIUS when the three are collinear.
double view_neighbour_radius(double a, double b, double pitch);
// Empties the point list (the measured points of the last picks).
void view_clear_point_list();
// One mouse-move event of a welding, grinder or paper stroke (a StrokeTool;
// amount positive for welding, negated for the others) and of a brush
// (stroke_state.paint_sets 1) or spatula stroke: finds the cell under the
// cursor, makes the stroke's step there and redraws what it changed.
void view_sculpt_stroke(int32_t type, float amount, float width);
void view_paint_stroke(float width);

// ---- Paint handler, panels, axis indicator (view/paint.cpp, view/panels.cpp) ---------------

// Takes the main window's new client size into the view surface: view
// rectangle and clip, sizes and centre (kept while minimised), the panel's
// edges that follow the client area, and an off-screen image at least as
// large as the desktop and the client area. A changed view size re-projects
// the grid, asks for a full render and invalidates the view; an unchanged one
// only marks the panel dirty. Returns 1 when the view size changed.
int view_resize_view_surface(PlatWindow window);
// The WM_PAINT handler: side panel, full render or refresh of the view, tool
// figure, axis indicator.
void view_paint_main_window(PlatWindow window);
void view_paint_side_panel();
// The side panel's buttons, drawn pressed while clicked and raised again.
enum PanelButton {
  PANEL_CONTROL_POINT, PANEL_D_CODE, PANEL_H_CODE, PANEL_WORKPIECE, PANEL_GET, PANEL_PUT, PANEL_WORK, PANEL_PITCH,
  PANEL_X_MINUS, PANEL_X_PLUS, PANEL_Y_MINUS, PANEL_Y_PLUS, PANEL_Z_MINUS, PANEL_Z_PLUS,
};
void view_paint_panel_button(int button, int pressed);
void view_paint_status_line();
// Sets the status line's mode and paints the line at once in the window
// (through the drawing context held, else one taken for the call).
void view_show_status_line(PlatWindow window, int mode);
void view_paint_stop_cells();
void view_paint_position_labels();
void view_paint_point_labels();
void view_paint_positions(int force);
void view_paint_work_extents();
void view_paint_point_count();
void view_paint_section_values(int kind, double first, double second);
void view_paint_measure_results();
void view_draw_axis_indicator(PlatDC dc);
void view_draw_origin_marks(PlatDC dc);
// Vertical difference strokes inside the view clip at every displayed node
// within the visible ranges where the reference model differs from the work:
// from the model height to the work height, in the minus pen where the model
// lies above the work (side 0 or -1), in the plus pen where below (side 0 or 1).
int view_draw_model_difference(PlatDC dc, int side);
// A value in the display unit's format ("\t\t%9.3f", "\t\t%8.2f" or "\t\t%10.4f").
std::string view_format_value(double value);

// ---- Work rendering (view/render.cpp) -----------------------------------------------------

void view_compute_shade_index(const float normal[3], int* shade);
// Brush numbers (-1: the triangle faces away) and brightness of the two
// triangles of the cell with corner (i, j) and size dc x dr grid nodes.
void view_shade_cell(int i, int j, int dc, int dr, int brush[2], float brightness[2]);
void view_draw_work_solid();
void view_draw_work_box();
void view_draw_work_wireframe();
void view_draw_work_cell(PlatDC dc, int i, int j, int dc_nodes, int dr_nodes);

// ---- Incremental redraw (view/redraw.cpp) ---------------------------------------------------

// Changed screen area waiting to be copied from the off-screen image to the
// window (client pixels, unclamped); empty while max < min.
struct PendingBlitRect {
  int min_x = 999999, min_y = 999999, max_x = -999999, max_y = -999999;
};
extern PendingBlitRect pending_blit_rect;

// Redraws the cells under the dirty rectangle into the target (the off-screen
// DC or the window's DC) and, for the off-screen DC, copies the area to the
// window now (defer 0) or adds it to pending_blit_rect. Returns 1 when it drew.
int view_redraw_dirty_region(PlatDC target, int defer);
// The margins around the dirty rectangle: redrawn (at least 1) and copied.
void view_redraw_margins(int* redraw_x, int* redraw_y, int* copy_x, int* copy_y);
