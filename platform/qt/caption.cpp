#include "platform/qt/caption.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

// Four frame buttons with their gaps, and the title's padding at both ends.
constexpr int kFrameButtons = 4 * 24 + 24;

}  // namespace

int qt_caption_width(const QString& caption) {
  if (caption.isEmpty()) return 0;
  // The application's font in bold is at least as wide as the usual title
  // fonts (8 to 10 points, bold).
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(caption) + kFrameButtons;
}

void qt_widen_box_for_caption(QMessageBox* box) {
  // The box sizes itself to its layout whenever it is shown; a spacer as wide
  // as the caption needs, across all columns, is what makes it wider.
  auto* grid = qobject_cast<QGridLayout*>(box->layout());
  const int need = qt_caption_width(box->windowTitle());
  if (!grid || need <= 0) return;
  const QMargins m = grid->contentsMargins();
  grid->addItem(new QSpacerItem(need - m.left() - m.right(), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}
