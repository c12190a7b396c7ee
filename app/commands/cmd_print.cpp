/*
 * Takes the picture of the view from the off-screen image and sends it to a printer, the clipboard
 * or a PNG file. The four outputs share one order: refuse without a work, call app_detail_render,
 * call app_complete_view_image, then read the pixels. The overlays come after the render because a
 * repaint of the image would draw over them. Printing and copying use a surface copied by
 * app_view_image, while the PNG outputs pass view_bitmap and the view rectangle on directly.
 * print_setup and app_image_name outlive a call, so the next print or save starts from the
 * previous choice.
 */
#include "app/commands/cmd_print.h"

#include <algorithm>

#include "view/tool_figure.h"

#include "app/services/alarms.h"
#include "config/state.h"
#include "app/commands/cmd_edit.h"
#include "app/services/shell.h"
#include "files/opt_nc.h"
#include "platform/cursor.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/view.h"
#include "work/work.h"

PrintSetup print_setup;
std::string app_image_name;

namespace {

bool has_work() { return work_grid.state > WORK_NONE && work_layers.z; }

void restore_cursor(PlatCursor previous) { plat_set_cursor(previous); }

// A PNG file that could not be written is said so, with its path.
void report_image_not_written(PlatWindow window, const std::string& path) {
  const char* what = app_text("The image could not be written.", "画像を書き込めませんでした");
  plat_message_box(window, std::string(what) + "\n" + path, app_text("Save Image", "画像保存"),
                   PLAT_MB_OK | PLAT_MB_ICONWARNING | PLAT_MB_TOPMOST);
}

// The screen's logical pixels per inch (the off-screen image is made for it).
constexpr int SCREEN_DPI = 96;

}  // namespace

PlatSurface app_view_image() {
  const ViewSurface& v = view_surface;
  PlatSurface out;
  // An empty view gives back the untouched surface; callers test its width and height before using
  // it.
  if (v.view_width <= 0 || v.view_height <= 0) return out;
  plat_surface_resize(&out, v.view_width, v.view_height);
  plat_surface_copy(&out, 0, 0, v.view_bitmap, v.view_rect.left, v.view_rect.top, v.view_width, v.view_height);
  return out;
}

void app_detail_render(PlatWindow window) {
  if (!(redraw_flags.rendered_step > 1) || redraw_flags.rendered_mesh) return;
  if (app_ask_detail_display(window) != 1) return;
  const PlatCursor previous = plat_set_cursor(plat_system_cursor(PLAT_CURSOR_WAIT));
  const int mesh = display_options.mesh_mode;
  display_options.mesh_mode = 0;
  view_compute_display_step(0);
  // Kept before the detailed projection, so that the ranges of the display can be put back below.
  const ScreenGrid saved = screen_grid;
  view_project_work_grid();
  redraw_flags.full_render = 1;
  if (window) {
    // The update paints at once, while mesh is off and the step is the detailed one; a later paint
    // would use the restored settings.
    plat_invalidate(window, nullptr);
    plat_update_window(window);
  }
  // The off-screen image keeps the detailed picture; the thinned display comes back.
  display_options.mesh_mode = mesh;
  view_compute_display_step(1);
  // Just the visible and cell ranges return, not the whole of screen_grid; the strips are ordered
  // afterwards so that they follow these ranges.
  screen_grid.visible_col_first = saved.visible_col_first, screen_grid.visible_col_last = saved.visible_col_last;
  screen_grid.visible_row_first = saved.visible_row_first, screen_grid.visible_row_last = saved.visible_row_last;
  screen_grid.col_start_cell = saved.col_start_cell, screen_grid.col_end_cell = saved.col_end_cell;
  screen_grid.row_start_cell = saved.row_start_cell, screen_grid.row_end_cell = saved.row_end_cell;
  view_order_visible_strips();
  restore_cursor(previous);
}

void app_complete_view_image() {
  if (display_options.tool_display && work_grid.state > WORK_NONE) {
    // The figure is projected for the present control point first, then drawn into the memory DC,
    // not the window.
    view_project_tool_figure(run_state.control_point);
    view_draw_tool_figure(view_surface.memory_dc);
  }
  view_draw_axis_indicator(view_surface.memory_dc);
}

void app_print_size(int image_width, int image_height, double fx, double fy, int page_width, int page_height,
                    int* width, int* height) {
  double w = image_width * fx, h = image_height * fy;
  // A picture larger than the printable area would be cut at its edges: it
  // is made smaller as a whole, so the page shows all of the view.
  if (page_width > 0 && page_height > 0 && w > 0 && h > 0 && (w > page_width || h > page_height)) {
    // The smaller ratio satisfies both sides. A 960 x 480 image at factor 6.25 gives 6000 x 3000;
    // on a 4800 x 6600 page s is min(0.8, 2.2) = 0.8, so 4800 x 2400 is printed.
    const double s = std::min(page_width / w, page_height / h);
    w *= s;
    h *= s;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
}

int app_print_view(PlatWindow window) {
  if (!has_work()) return 0;
  app_detail_render(window);
  PrintSetup& p = print_setup;
  if (!p.prepared) {
    PlatPrinter printer;
    // A failure leaves prepared at 0, so the next print asks for the default printer again.
    if (!plat_printer_get_default(&printer)) return 0;
    // Landscape is set on this first preparation alone; later prints open the dialog with the
    // settings kept in print_setup.
    printer.landscape = 1;
    p.printer = printer;
    p.prepared = 1;
  }
  {
    const PlatCursor previous = plat_set_cursor(plat_system_cursor(PLAT_CURSOR_WAIT));
    const int ok = plat_print_dialog(window, &p.printer);
    restore_cursor(previous);
    if (!ok) return 0;
  }
  if (!p.printer.raster) {
    plat_message_box(window, "Cannot Print Raster Images", "Error", PLAT_MB_OK | PLAT_MB_TOPMOST);
    return 0;
  }
  app_complete_view_image();
  const PlatSurface image = app_view_image();
  if (image.width <= 0 || image.height <= 0) return 0;
  // Keeps the size on paper equal to the logical screen size: at 600 dots per inch the factor is
  // 600 / 96 = 6.25.
  const double fx = static_cast<double>(p.printer.dpi_x) / SCREEN_DPI;
  const double fy = static_cast<double>(p.printer.dpi_y) / SCREEN_DPI;
  int width = 0, height = 0;
  app_print_size(image.width, image.height, fx, fy, p.printer.page_width, p.printer.page_height, &width, &height);
  // A copy count of zero or less prints one copy.
  const int copies = p.printer.copies > 0 ? p.printer.copies : 1;
  const int printed = plat_print_pages(p.printer, "MILVEX2000", image, width, height, copies);
  return printed;
}

int app_copy_view_to_clipboard(PlatWindow window) {
  if (!has_work() || app_state.automatic_mode) return 0;
  app_detail_render(window);
  app_complete_view_image();
  const PlatSurface image = app_view_image();
  if (image.width <= 0 || image.height <= 0) return 0;  // no bitmap: nothing happens
  return plat_clipboard_set_bitmap(window, image);
}

int app_save_view_image(PlatWindow window) {
  redraw_flags.view_only = 0;
  if (!has_work()) return 0;
  app_detail_render(window);
  app_complete_view_image();
  std::string path = app_image_name;
  // A cancel leaves app_image_name as it was, although the render and the overlays are already
  // done.
  if (!app_choose_file(window, EDIT_FILE_IMAGE, &path) || path.empty()) return 0;
  app_image_name = path;
  const PlatCursor previous = plat_set_cursor(plat_system_cursor(PLAT_CURSOR_WAIT));
  const ViewSurface& v = view_surface;
  const int written =
      out_capture_window_png(path, v.view_bitmap, v.view_rect.left, v.view_rect.top, v.view_width, v.view_height);
  restore_cursor(previous);
  if (!written) report_image_not_written(window, path);
  return written;
}

int app_show_view_snapshot(PlatWindow window) {
  if (!has_work() || app_state.automatic_mode) return 0;
  app_detail_render(window);
  app_complete_view_image();
  const ViewSurface& v = view_surface;
  const int written =
      out_capture_window_png("tmp.png", v.view_bitmap, v.view_rect.left, v.view_rect.top, v.view_width, v.view_height);
  // The file is written under its relative name; a failure message shows the absolute path so the
  // user can see which folder was meant.
  if (written) app_shell_open("tmp.png");
  else report_image_not_written(window, plat_absolute_path("tmp.png"));
  return written;
}

int app_on_print_command(PlatWindow window, int id) {
  // The 1 means that the id was recognised; a cancelled or failed print or save answers the same.
  if (id == CMD_PRINT) {
    app_print_view(window);
    return 1;
  }
  if (id == CMD_SAVE_IMAGE) {
    app_save_view_image(window);
    return 1;
  }
  return 0;
}
