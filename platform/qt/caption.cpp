#include "platform/qt/caption.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

// The frame's window-menu icon and three buttons with their gaps, and the
// title's padding at both ends.
constexpr int kFrameButtons = 4 * 20 + 16;

// A message box sizes itself to its layout whenever it shows: a spacer as
// wide as the caption needs, across all columns, is what makes it wider.
void widen_message_box(QMessageBox* box, int need) {
  if (box->property("milvex_caption_room").toBool()) return;
  auto* grid = qobject_cast<QGridLayout*>(box->layout());
  if (!grid) return;
  const QMargins m = grid->contentsMargins();
  grid->addItem(new QSpacerItem(need - m.left() - m.right(), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
  box->setProperty("milvex_caption_room", true);
}

// Sees every window's show before the window does (and before it is mapped).
class CaptionRoom : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow()) return false;
    const int need = qt_caption_width(dialog->windowTitle());
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
      widen_message_box(box, need);
    } else if (dialog->width() < need) {
      dialog->resize(need, dialog->height());
    }
    return false;
  }
};

}  // namespace

int qt_caption_width(const QString& caption) {
  if (caption.isEmpty()) return 0;
  // The application's font in bold is at least as wide as the usual title
  // fonts (8 to 10 points, bold).
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(caption) + kFrameButtons;
}

void qt_keep_captions_whole() {
  if (qApp) qApp->installEventFilter(new CaptionRoom(qApp));
}
