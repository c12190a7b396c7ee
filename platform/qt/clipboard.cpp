// The clipboard and the printer through Qt. Printing goes to the system's
// printers through Qt's print dialog, which also offers a PDF file. With
// MILVEX_PRINT_TO_PDF set to a file name every print goes to that PDF file
// without a dialog (window tests, runs nobody watches).
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdlib>

#include "platform/clipboard.h"

namespace {

std::string pdf_target() {
  const char* f = getenv("MILVEX_PRINT_TO_PDF");
  return f ? std::string(f) : std::string();
}

// A Qt printer set up as the layer's record says. Screen resolution: the
// caller scales the view image by the printer's pixels per inch over 96.
void configure(QPrinter& q, const PlatPrinter& p) {
  if (!p.output_file.empty()) {
    q.setOutputFormat(QPrinter::PdfFormat);
    q.setOutputFileName(QString::fromStdString(p.output_file));
  } else if (!p.name.empty()) {
    q.setPrinterName(QString::fromStdString(p.name));
  }
  q.setPageOrientation(p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  q.setCopyCount(1);  // the caller prints each copy as a page of its own
}

void take_back(const QPrinter& q, PlatPrinter* p) {
  p->output_file = q.outputFormat() == QPrinter::PdfFormat ? q.outputFileName().toStdString() : std::string();
  p->name = q.printerName().toStdString();
  p->landscape = q.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
  p->copies = q.copyCount() > 0 ? q.copyCount() : 1;
  p->dpi_x = q.logicalDpiX();
  p->dpi_y = q.logicalDpiY();
  p->raster = 1;
  // The painter's origin is the printable area's corner (not a full page).
  const QRect printable = q.pageLayout().paintRectPixels(q.resolution());
  p->page_width = printable.width();
  p->page_height = printable.height();
}

}  // namespace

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

int plat_printer_get_default(PlatPrinter* printer) {
  if (!printer || !qApp) return 0;
  PlatPrinter p;
  p.output_file = pdf_target();
  if (p.output_file.empty()) {
    // Without any printer the dialog still offers a PDF file.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!info.isNull()) p.name = info.printerName().toStdString();
  }
  QPrinter q(QPrinter::ScreenResolution);
  configure(q, p);
  take_back(q, &p);
  *printer = p;
  return 1;
}

int plat_print_dialog(PlatWindow, PlatPrinter* printer) {
  if (!printer || !qApp) return 0;
  QPrinter q(QPrinter::ScreenResolution);
  if (!pdf_target().empty()) {
    printer->output_file = pdf_target();
    configure(q, *printer);
    take_back(q, printer);
    return 1;
  }
  configure(q, *printer);
  q.setCopyCount(printer->copies > 0 ? printer->copies : 1);
  QPrintDialog dialog(&q);
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (dialog.exec() != QDialog::Accepted) return 0;
  take_back(q, printer);
  return 1;
}

int plat_print_pages(const PlatPrinter& printer, const std::string& document, const PlatSurface& image, int width,
                     int height, int pages) {
  if (!qApp || image.width <= 0 || image.height <= 0 || pages <= 0) return 0;
  QPrinter q(QPrinter::ScreenResolution);
  configure(q, printer);
  q.setDocName(QString::fromStdString(document));
  const QImage view(image.pixels.data(), image.width, image.height, image.stride, QImage::Format_RGB32);
  QPainter painter;
  if (!painter.begin(&q)) return 0;
  for (int p = 0; p < pages; ++p) {
    if (p > 0 && !q.newPage()) break;
    painter.drawImage(QRect(0, 0, width, height), view);
  }
  return painter.end() ? 1 : 0;
}
