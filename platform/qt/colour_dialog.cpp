// The colour chooser on the toolkit's colour dialog, topmost, with the
// caller's 16 custom colours.
#include <QColor>
#include <QColorDialog>
#include <QApplication>

#include "platform/colour_dialog.h"

// Returns true only for an accepted, valid colour; on every false return the caller's colour and
// custom array are left as they were.
bool plat_choose_colour(PlatWindow, PlatColor* colour, PlatColor custom[16]) {
  if (!QApplication::instance()) return false;
  // Qt keeps custom colours per application, not per dialog, so the caller's are loaded before the
  // dialog is built and read back after it closes.
  for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
    QColorDialog::setCustomColor(i, QColor(plat_red(custom[i]), plat_green(custom[i]), plat_blue(custom[i])));
  QColorDialog dialog(QColor(plat_red(*colour), plat_green(*colour), plat_blue(*colour)),
                      QApplication::activeWindow());
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QColor c = dialog.selectedColor();
  if (!c.isValid()) return false;
  *colour = plat_rgb(c.red(), c.green(), c.blue());
  for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) {
    const QColor k = QColorDialog::customColor(i);
    custom[i] = plat_rgb(k.red(), k.green(), k.blue());
  }
  return true;
}
