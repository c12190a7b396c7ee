// The clipboard through Qt; printing is not connected in this backend (no
// default printer is reported, so a print ends quietly).
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "platform/clipboard.h"

int plat_clipboard_set_bitmap(PlatWindow, const PlatSurface& image) {
  if (image.width <= 0 || image.height <= 0) return 0;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return 0;
  // B, G, R, X bytes are Qt's RGB32 on a little-endian machine; copy() detaches
  // the image from our buffer so that the clipboard owns its pixels.
  const QImage view(image.pixels.data(), image.width, image.height, image.stride, QImage::Format_RGB32);
  clipboard->clear();
  clipboard->setImage(view.copy());
  return 1;
}

int plat_printer_get_default(PlatPrinter*) { return 0; }
int plat_print_dialog(PlatWindow, PlatPrinter*) { return 0; }
int plat_print_pages(const PlatPrinter&, const std::string&, const PlatSurface&, int, int, int) { return 0; }
