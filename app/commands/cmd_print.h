// Taking the view out of the program: printing it, copying it to the
// clipboard, saving it as a PNG file and the quick "tmp.png" snapshot. All
// work from the off-screen image of the view, completed with the corner axis
// indicator, after an optional one-off render in full detail.
#pragma once

#include <string>

#include "platform/clipboard.h"
#include "platform/handles.h"

// The printer kept from the first print until exit.
struct PrintSetup {
  int prepared = 0;     // 1 once the default printer was obtained
  PlatPrinter printer;  // printer, orientation and copies of the last print dialog
};
extern PrintSetup print_setup;

// The default name of the image save: the path of the previous image save,
// replaced by the work file's name without extension at every work load.
extern std::string app_image_name;

// The view rectangle of the off-screen image as a surface of the view's size.
PlatSurface app_view_image();
// Renders the view once in full detail when the last render was thinned and
// the detail question says so.
void app_detail_render(PlatWindow window);
// Draws the overlays (axis indicator) into the off-screen image.
void app_complete_view_image();

// The printed size of an image of image_width x image_height screen pixels:
// scaled by the printer's pixels per inch over the screen's (fx, fy); when
// that does not fit the printable area (page_width x page_height, 0 not
// known) scaled down as a whole until it fits, its proportions kept.
void app_print_size(int image_width, int image_height, double fx, double fy, int page_width, int page_height,
                    int* width, int* height);
// 32815. 1 when pages were printed.
int app_print_view(PlatWindow window);
// Ctrl+C (main window in front, interactive, a work present). 1 when copied.
int app_copy_view_to_clipboard(PlatWindow window);
// 32889. 1 when the PNG file was written.
int app_save_view_image(PlatWindow window);
// Ctrl+P: "tmp.png" in the current folder, opened with the shell. 1 when written.
int app_show_view_snapshot(PlatWindow window);

// 32815 and 32889 of WM_COMMAND: 1 when the id is one of them.
int app_on_print_command(PlatWindow window, int id);
