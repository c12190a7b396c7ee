// Headless clipboard and printer: recorded, never shown.
#include "platform/headless/clipboard_recorder.h"

// Stands in for the clipboard and the printer with one global record: calls append what they were
// given, and the printer and dialog results come from fields set beforehand.
HeadlessDevices headless_devices;

void headless_reset_devices() { headless_devices = HeadlessDevices{}; }

int plat_clipboard_set_bitmap(PlatWindow, const PlatSurface& image) {
  // An image without area is refused and leaves no entry.
  if (image.width <= 0 || image.height <= 0) return 0;
  headless_devices.clipboard.push_back(image);
  return 1;
}

int plat_printer_get_default(PlatPrinter* printer) {
  if (!headless_devices.has_printer || !printer) return 0;
  *printer = headless_devices.default_printer;
  return 1;
}

int plat_print_dialog(PlatWindow, PlatPrinter* printer) {
  ++headless_devices.print_dialogs;
  if (printer) headless_devices.last_dialog_printer = *printer;
  // Any scripted value other than 1 counts as a cancel.
  return headless_devices.print_dialog_answer == 1 ? 1 : 0;
}

int plat_print_pages(const PlatPrinter&, const std::string& document, const PlatSurface& image, int width, int height,
                     int pages) {
  // Three pages give three entries with the same image; zero or fewer give none, yet the call
  // still succeeds.
  for (int p = 0; p < pages; ++p) headless_devices.pages.push_back({document, width, height, image});
  return 1;
}
