// The system clipboard and the printer, for the view image commands. Both take
// images in the one surface format (B, G, R, X, top-down).
#pragma once

#include <string>

#include "platform/handles.h"
#include "platform/surface.h"

// Empties the clipboard and puts the image on it as a bitmap; the clipboard
// keeps its own copy. 1 when done, 0 when the image is empty or the
// clipboard could not be had.
int plat_clipboard_set_bitmap(PlatWindow owner, const PlatSurface& image);

// The printer chosen for a print job, kept by the caller between jobs so that
// the next print dialog proposes the same printer and copies.
struct PlatPrinter {
  std::string name;
  int landscape = 0;       // 1 landscape, 0 portrait
  int copies = 1;
  int dpi_x = 0, dpi_y = 0;  // logical pixels per inch of the printer
  int raster = 1;          // the printer can take bitmaps
  std::string output_file;  // a PDF file instead of a printer ("" none)
  // The printable area of the page in printer pixels (0 not known); the
  // image is drawn from its top-left corner.
  int page_width = 0, page_height = 0;
};

// The default printer without showing anything; 0 when there is none.
int plat_printer_get_default(PlatPrinter* printer);
// The print dialog for the printer (changes kept in *printer); 1 OK, 0 cancel.
int plat_print_dialog(PlatWindow owner, PlatPrinter* printer);
// One document of pages: each page carries the image stretched to
// width x height printer pixels at the printable area's top-left corner. 1 when printed.
int plat_print_pages(const PlatPrinter& printer, const std::string& document, const PlatSurface& image, int width,
                     int height, int pages);
