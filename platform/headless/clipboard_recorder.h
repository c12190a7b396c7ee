// The headless clipboard and printer: what would have gone to them, and the
// printer that tests set up.
#pragma once

#include <string>
#include <vector>

#include "platform/clipboard.h"

struct HeadlessPrintedPage {
  std::string document;
  int width = 0, height = 0;  // printer pixels the image was stretched to
  PlatSurface image;
};

struct HeadlessDevices {
  std::vector<PlatSurface> clipboard;  // every bitmap put on the clipboard, in order
  int has_printer = 0;                 // a default printer exists
  PlatPrinter default_printer;         // what plat_printer_get_default hands out
  int print_dialog_answer = 1;         // 1 OK, 0 cancel
  int print_dialogs = 0;               // dialogs shown
  PlatPrinter last_dialog_printer;     // the printer the last dialog was shown with
  std::vector<HeadlessPrintedPage> pages;
};
extern HeadlessDevices headless_devices;
void headless_reset_devices();
