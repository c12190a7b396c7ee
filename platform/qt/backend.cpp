// Qt 6 backend: the display of the platform layer. Qt's event handlers only
// translate events into our input messages; our dispatcher drains the queue
// in the top loop and in every nested loop. One widget per window blits that
// window's 32-bit surface; the menu bar and dialogs mirror the layer's state.
#include <QtGui/QAction>
#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QCheckBox>
#include <QDialog>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>
#if MILVEX_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "platform/backend.h"
#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/drop.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/platform.h"
#include "platform/qt/caption.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

QApplication* app = nullptr;
int app_argc = 1;
char app_arg0[] = "milvex";
char* app_argv[] = {app_arg0, nullptr};
QEventLoop* waiting = nullptr;
bool reporting = false;  // our own geometry changes are not reported back as input

uint32_t modifier_bits(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  uint32_t bits = 0;
  if (m & Qt::ShiftModifier) bits |= PLAT_MK_SHIFT;
  if (m & Qt::ControlModifier) bits |= PLAT_MK_CONTROL;
  if (m & Qt::AltModifier) bits |= PLAT_MK_ALT;
  if (b & Qt::LeftButton) bits |= PLAT_MK_LBUTTON;
  if (b & Qt::RightButton) bits |= PLAT_MK_RBUTTON;
  if (b & Qt::MiddleButton) bits |= PLAT_MK_MBUTTON;
  return bits;
}

// Windows virtual-key code of a Qt key (0 when there is none).
int virtual_key(const QKeyEvent* e) {
  int k = e->key();
  bool keypad = e->modifiers() & Qt::KeypadModifier;
  if (keypad && k >= Qt::Key_0 && k <= Qt::Key_9) return PLAT_VK_NUMPAD0 + (k - Qt::Key_0);
  if (keypad && k == Qt::Key_Plus) return PLAT_VK_ADD;
  if (keypad && k == Qt::Key_Minus) return PLAT_VK_SUBTRACT;
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return PLAT_VK_F1 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Shift: return PLAT_VK_SHIFT;
    case Qt::Key_Control: return PLAT_VK_CONTROL;
    case Qt::Key_Alt: return PLAT_VK_MENU;
    case Qt::Key_Escape: return PLAT_VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return PLAT_VK_RETURN;
    case Qt::Key_Space: return PLAT_VK_SPACE;
    case Qt::Key_Tab: return PLAT_VK_TAB;
    case Qt::Key_Backspace: return PLAT_VK_BACK;
    case Qt::Key_Left: return PLAT_VK_LEFT;
    case Qt::Key_Right: return PLAT_VK_RIGHT;
    case Qt::Key_Up: return PLAT_VK_UP;
    case Qt::Key_Down: return PLAT_VK_DOWN;
    case Qt::Key_PageUp: return PLAT_VK_PRIOR;
    case Qt::Key_PageDown: return PLAT_VK_NEXT;
    case Qt::Key_Home: return PLAT_VK_HOME;
    case Qt::Key_End: return PLAT_VK_END;
    case Qt::Key_Insert: return PLAT_VK_INSERT;
    case Qt::Key_Delete: return PLAT_VK_DELETE;
    case Qt::Key_Pause: return PLAT_VK_PAUSE;
    case Qt::Key_Plus: return PLAT_VK_ADD;
    case Qt::Key_Minus: return PLAT_VK_SUBTRACT;
    case Qt::Key_At: return '@';  // the view key of the same name
    default: return 0;
  }
}

void input(PlatWindow w, uint32_t message, uintptr_t wparam, intptr_t lparam, int sx, int sy, uint32_t mods,
           uint32_t ch = 0) {
  PlatMessage m;
  m.window = w;
  m.message = message;
  m.wparam = wparam;
  m.lparam = lparam;
  m.x = sx;
  m.y = sy;
  m.modifiers = mods;
  m.character = ch;
  plat_input_message(m);
}

void report_placement(PlatWindow w);
struct Mirror;
void apply_geometry(PlatWindow w, Mirror& m);

// The client area of a window: shows the surface, turns input into messages.
// A dialog's panel is one too: the controls lie over it, and what the dialog
// draws on its surface (the tool display's figure) shows around them.
class SurfaceWidget : public QWidget {
 public:
  SurfaceWidget(PlatWindow w, QWidget* parent, bool dialog = false) : QWidget(parent), window_(w), dialog_(dialog) {
    setFocusPolicy(dialog ? Qt::NoFocus : Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    PlatSurface* s = plat_window_surface(window_);
    if (!s || s->width == 0 || s->height == 0) {
      p.fillRect(e->rect(), Qt::black);
      return;
    }
    QImage img(s->pixels.data(), s->width, s->height, s->stride, QImage::Format_RGB32);
    p.drawImage(e->rect(), img, e->rect());
  }
  void resizeEvent(QResizeEvent*) override {
    if (reporting) return;
    PlatRect c = plat_get_client_rect(window_);
    if (c.right == width() && c.bottom == height()) return;
    QWidget* top = window();
    uintptr_t kind = top->isMaximized() ? PLAT_SIZE_MAXIMIZED : PLAT_SIZE_RESTORED;
    input(window_, PLAT_WM_SIZE, kind, plat_make_lparam(width(), height()), 0, 0, 0);
  }
  // A dialog's keys belong to its controls and its window (Esc, Enter).
  void keyPressEvent(QKeyEvent* e) override { dialog_ ? QWidget::keyPressEvent(e) : key(e, true); }
  void keyReleaseEvent(QKeyEvent* e) override { dialog_ ? QWidget::keyReleaseEvent(e) : key(e, false); }
  void mouseMoveEvent(QMouseEvent* e) override { mouse(e, PLAT_WM_MOUSEMOVE); }
  void mousePressEvent(QMouseEvent* e) override {
    mouse(e, e->button() == Qt::RightButton ? PLAT_WM_RBUTTONDOWN : PLAT_WM_LBUTTONDOWN);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    mouse(e, e->button() == Qt::RightButton ? PLAT_WM_RBUTTONUP : PLAT_WM_LBUTTONUP);
  }
  void wheelEvent(QWheelEvent* e) override {
    QPoint g = e->globalPosition().toPoint();
    uint32_t mods = modifier_bits(e->modifiers(), e->buttons());
    int delta = e->angleDelta().y();
    input(window_, PLAT_WM_MOUSEWHEEL, (static_cast<uintptr_t>(delta & 0xFFFF) << 16) | (mods & 0xFF),
          plat_make_lparam(g.x(), g.y()), g.x(), g.y(), mods);
  }
  void focusOutEvent(QFocusEvent*) override {
    // Keys released while another window has the focus never arrive here.
    for (int k = 0; k < PLAT_KEY_COUNT; ++k) plat_set_key_state(k, false);
  }

 private:
  void key(QKeyEvent* e, bool down) {
    int vk = virtual_key(e);
    if (vk == 0 && e->text().isEmpty()) return;
    uint32_t ch = e->text().isEmpty() ? 0 : e->text().toUcs4().value(0);
    uint32_t mods = modifier_bits(e->modifiers(), Qt::NoButton);
    bool alt = mods & PLAT_MK_ALT;
    uint32_t msg = down ? (alt ? PLAT_WM_SYSKEYDOWN : PLAT_WM_KEYDOWN) : (alt ? PLAT_WM_SYSKEYUP : PLAT_WM_KEYUP);
    QPoint g = QCursor::pos();
    input(window_, msg, static_cast<uintptr_t>(vk), e->isAutoRepeat() ? (1 << 30) : 0, g.x(), g.y(), mods, ch);
  }
  void mouse(QMouseEvent* e, uint32_t msg) {
    // The layer learns where the client area lies before it reads the point.
    report_placement(window_);
    QPoint p = e->position().toPoint();
    QPoint g = e->globalPosition().toPoint();
    uint32_t mods = modifier_bits(e->modifiers(), e->buttons());
    input(window_, msg, mods & 0xFF, plat_make_lparam(p.x(), p.y()), g.x(), g.y(), mods);
  }
  PlatWindow window_;
  bool dialog_ = false;
};

class TopWindow : public QMainWindow {
 public:
  // A window with an owner stays above it (a dialog over the main window).
  TopWindow(PlatWindow w, QWidget* owner) : QMainWindow(owner, owner ? Qt::Dialog : Qt::Window), window_(w) {
    setAcceptDrops(true);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    std::vector<std::string> names;
    for (const QUrl& u : e->mimeData()->urls()) {
      if (u.isLocalFile()) names.push_back(u.toLocalFile().toStdString());
    }
    if (names.empty()) return;
    e->acceptProposedAction();
    // The drop's commands may open dialogs and message boxes: they run once
    // the drag has ended, not inside the display's drop handling.
    const PlatWindow w = window_;
    QTimer::singleShot(0, app, [w, names] { plat_drop_files(w, names); });
  }
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    input(window_, PLAT_WM_CLOSE, 0, 0, 0, 0, 0);
  }
  // In a dialog Esc closes (as Cancel) and Enter presses the default button;
  // the focused control has seen the key first.
  void keyPressEvent(QKeyEvent* e) override {
    const PlatDialogTemplate* t = plat_is_dialog(window_) ? plat_dialog_template(window_) : nullptr;
    if (!t) return QMainWindow::keyPressEvent(e);
    if (e->key() == Qt::Key_Escape) {
      input(window_, PLAT_WM_CLOSE, 0, 0, 0, 0, 0);
      return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      for (int i = 0; i < t->control_count; ++i) {
        if (t->controls[i].kind != PLAT_CTL_DEFAULT_BUTTON) continue;
        const int id = t->controls[i].id;
        const PlatWindow d = window_;
        // After the key's own handling (the edit's focus-lost notice) is done.
        QTimer::singleShot(0, app, [d, id] { plat_dlg_user_click(d, id); });
        return;
      }
    }
    QMainWindow::keyPressEvent(e);
  }
  void moveEvent(QMoveEvent* e) override {
    QMainWindow::moveEvent(e);
    report_placement(window_);
  }
  void changeEvent(QEvent* e) override {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange) activation_changed();
    if (e->type() != QEvent::WindowStateChange || reporting) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(e);
    const bool was_maximised = change->oldState() & Qt::WindowMaximized;
    if (isMinimized() && !(change->oldState() & Qt::WindowMinimized)) before_minimise_ = change->oldState();
    if (isMinimized() && minimised_on_its_own()) {
      hide_minimised_attached();
    } else if (isMinimized()) {
      input(window_, PLAT_WM_SIZE, PLAT_SIZE_MINIMIZED, 0, 0, 0, 0);
    } else if (QWidget* c = centralWidget()) {
      input(window_, PLAT_WM_SIZE, isMaximized() ? PLAT_SIZE_MAXIMIZED : PLAT_SIZE_RESTORED,
            plat_make_lparam(c->width(), c->height()), 0, 0, 0);
      if (was_maximised && !isMaximized()) {
        // Restored: back to the normal rectangle the layer kept, whatever
        // the display remembered.
        const PlatWindow w = window_;
        QTimer::singleShot(0, app, [w] { plat_backend_window_changed(w); });
      }
    }
  }

 public:
  // Back to the state it had before the window manager minimised it.
  void restore_from_minimised() {
    if (!isMinimized()) return;
    if (before_minimise_ & Qt::WindowMaximized)
      showMaximized();
    else
      showNormal();
  }

 private:
  // Every window hears when it becomes active or inactive, as the window
  // procedures expect of the display (an owned window too: a click into the
  // tool window is the program's activation as much as one into the main
  // window). A disabled window (the owner of a modal dialog) cannot become
  // active: the dialog is.
  void activation_changed() {
    const bool now = isActiveWindow();
    if (now == active_) return;
    active_ = now;
    if (now) last_active_window = window_;
    if (now && !plat_is_window_enabled(window_)) return;
    input(window_, PLAT_WM_ACTIVATE, now ? PLAT_WA_ACTIVE : PLAT_WA_INACTIVE, 0, 0, 0, 0);
  }
  // An owned window is transient for its owner so that the window manager
  // keeps it above it; a manager that minimises a transient window minimises
  // its owner and all the owner's other windows with it. Whether this window
  // was the one minimised, or went with its owner, only the window last
  // active tells: the frame's minimise button activates its window first.
  bool minimised_on_its_own() const {
    return plat_get_parent(window_) && !plat_is_modal_dialog(window_) && last_active_window == window_;
  }
  // Its own minimise reaches the window as the system command; the owner,
  // minimised along, comes back (once this window is hidden, so that the
  // manager does not bring it back with its owner).
  void hide_minimised_attached() {
    const PlatWindow w = window_, owner = plat_get_parent(window_);
    last_active_window = owner;
    QTimer::singleShot(0, app, [w, owner] {
      plat_send_message(w, PLAT_WM_SYSCOMMAND, PLAT_SC_MINIMIZE, 0);
      restore_owner(owner);
    });
  }
  static void restore_owner(PlatWindow owner);
  PlatWindow window_;
  bool active_ = false;
  Qt::WindowStates before_minimise_ = Qt::WindowNoState;
  static inline PlatWindow last_active_window = 0;
};

// The Qt widgets of one layer window. Qt owns and deletes widgets (a dialog's
// control panel replaces the surface widget, deleteLater runs at its own
// time), so the mirror holds only guarded pointers, which read null once the
// widget is gone.
struct Mirror {
  QPointer<QMainWindow> top;
  QPointer<SurfaceWidget> view;
  QPointer<SurfaceWidget> panel;            // a dialog's panel under its controls
  std::vector<QPointer<QWidget>> controls;  // dialog controls in template order
  bool built = false;                       // the dialog's controls exist
  // A window just shown waits for the window manager's frame: the corner
  // asked for is the frame's. A window manager that framed the window late
  // (a loaded machine) may have put the client area at that corner, or the
  // window may have been moved before its frame was known: once the frame is
  // known it goes to the corner asked for. A request the toolkit sent before
  // the frame was known (a resize carries the position it had then) may still
  // move it after that: for a short while the corner is held.
  bool settling = false;
  bool framed = false;  // the frame has been seen since the show
  QPoint asked;
  int settle_moves = 0;
  QElapsedTimer shown_at, framed_at;
  // A maximise asked for before the window manager framed the window waits
  // for the frame: asked earlier, the manager's first note of the window's
  // state (not maximised) reaches the toolkit after the request and undoes it.
  bool maximise_waiting = false;
  // Where the window was last reported to lie (outer and client rectangle):
  // a change is a move or a resize, which a window of its own hears of.
  bool placed = false;
  QRect placed_outer, placed_client;
};

// Whether a window just shown still waits for its frame (until then the
// widget's frame geometry is its client area). The wait ends at the frame, at
// a maximise, or after a few seconds: a display without a window manager
// never gives a frame.
constexpr int kSettleMoves = 4;    // moves back to the corner asked for, at most
constexpr qint64 kHoldCornerMs = 500;  // how long after the frame the corner is held
bool awaiting_frame(Mirror& m) {
  if (!m.settling) return false;
  if (m.top->isMaximized() || m.shown_at.elapsed() > 10000 || m.settle_moves >= kSettleMoves) {
    m.settling = false;
    return false;
  }
  return m.top->frameGeometry() == m.top->geometry();
}
std::map<PlatWindow, Mirror> mirrors;

void TopWindow::restore_owner(PlatWindow owner) {
  auto it = mirrors.find(owner);
  if (it == mirrors.end() || !it->second.top) return;
  if (auto* top = dynamic_cast<TopWindow*>(it->second.top.data())) top->restore_from_minimised();
}

// What choosing a menu item does: the menu bar posts the command, a popup
// only notes the id for its caller.
using Choose = std::function<void(int id)>;

void fill_menu(QMenu* qm, PlatMenu menu, const Choose& choose);

void add_items(QWidget* into, PlatMenu menu, const Choose& choose) {
  int n = plat_get_menu_item_count(menu);
  for (int i = 0; i < n; ++i) {
    uint32_t st = plat_get_menu_state(menu, static_cast<uint32_t>(i), PLAT_MF_BYPOSITION);
    QString caption = QString::fromUtf8(plat_get_menu_string(menu, static_cast<uint32_t>(i), PLAT_MF_BYPOSITION));
    if (st & PLAT_MF_SEPARATOR) {
      if (auto* qm = dynamic_cast<QMenu*>(into)) qm->addSeparator();
      continue;
    }
    if (st & PLAT_MF_POPUP) {
      PlatMenu sub = plat_get_sub_menu(menu, i);
      auto* qm = new QMenu(caption, into);
      QObject::connect(qm, &QMenu::aboutToShow, qm, [qm, sub, choose] { fill_menu(qm, sub, choose); });
      fill_menu(qm, sub, choose);
      qm->setEnabled(!(st & (PLAT_MF_GRAYED | PLAT_MF_DISABLED)));
      if (auto* bar = dynamic_cast<QMenuBar*>(into)) {
        bar->addMenu(qm);
        // A menu of the bar closed (also with Esc): the keys go back to the
        // window, not to the bar, unless another of its menus opened.
        QObject::connect(qm, &QMenu::aboutToHide, bar, [bar] {
          QTimer::singleShot(0, bar, [bar] {
            if (QApplication::activePopupWidget()) return;
            if (auto* top = qobject_cast<QMainWindow*>(bar->window()))
              if (QWidget* c = top->centralWidget()) c->setFocus(Qt::OtherFocusReason);
          });
        });
      }
      if (auto* parent = dynamic_cast<QMenu*>(into)) parent->addMenu(qm);
      continue;
    }
    int id = plat_get_menu_item_id(menu, i);
    if ((st & PLAT_MF_BITMAP) && caption.isEmpty())
      caption = QString("[%1]").arg(plat_get_menu_bitmap(menu, static_cast<uint32_t>(i), PLAT_MF_BYPOSITION));
    // A column break has no Qt form: the columns follow each other, split by a line.
    if ((st & PLAT_MF_MENUBREAK) && i > 0) {
      if (auto* qm = dynamic_cast<QMenu*>(into)) qm->addSeparator();
    }
    auto* a = new QAction(caption, into);
    a->setCheckable(st & PLAT_MF_CHECKED);
    a->setChecked(st & PLAT_MF_CHECKED);
    a->setEnabled(!(st & (PLAT_MF_GRAYED | PLAT_MF_DISABLED)));
    QObject::connect(a, &QAction::triggered, a, [choose, id] { choose(id); });
    into->addAction(a);
  }
}

// Rebuilt each time it opens, so check and grey states are always current.
void fill_menu(QMenu* qm, PlatMenu menu, const Choose& choose) {
  qm->clear();
  add_items(qm, menu, choose);
}

Choose post_to(PlatWindow window) {
  return [window](int id) { plat_post_message(window, PLAT_WM_COMMAND, static_cast<uintptr_t>(id), 0); };
}

QRect to_pixels(const PlatControlTemplate& c) {
  return QRect(plat_dialog_x_to_pixels(c.x), plat_dialog_y_to_pixels(c.y), plat_dialog_x_to_pixels(c.width),
               plat_dialog_y_to_pixels(c.height));
}

// A static text; painted as a colour swatch it takes clicks like the button
// beside it.
class SwatchLabel : public QLabel {
 public:
  SwatchLabel(const QString& text, PlatWindow dlg, int id, QWidget* parent)
      : QLabel(text, parent), dlg_(dlg), id_(id) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    const PlatControlState* s = plat_dlg_control(dlg_, id_);
    if (id_ > 0 && s && s->fill >= 0 && e->button() == Qt::LeftButton) {
      plat_dlg_user_click(dlg_, id_);
      return;
    }
    QLabel::mousePressEvent(e);
  }

 private:
  PlatWindow dlg_;
  int id_;
};

// A dialog's scroll bar, whose held arrow can be told to stop repeating.
class ArrowBar : public QScrollBar {
 public:
  explicit ArrowBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}
  void stop_repeating() { setRepeatAction(SliderNoAction); }
};


QWidget* make_control(PlatWindow dlg, const PlatControlTemplate& c, QWidget* parent) {
  QString text = QString::fromUtf8(c.text ? c.text : "");
  QWidget* w = nullptr;
  int id = c.id;
  switch (c.kind) {
    case PLAT_CTL_BUTTON:
    case PLAT_CTL_DEFAULT_BUTTON: {
      auto* b = new QPushButton(text, parent);
      b->setDefault(c.kind == PLAT_CTL_DEFAULT_BUTTON);
      b->setAutoDefault(false);
      QObject::connect(b, &QPushButton::clicked, b, [dlg, id] { plat_dlg_user_click(dlg, id); });
      w = b;
      break;
    }
    case PLAT_CTL_CHECKBOX: {
      auto* b = new QCheckBox(text, parent);
      QObject::connect(b, &QCheckBox::clicked, b, [dlg, id] { plat_dlg_user_click(dlg, id); });
      w = b;
      break;
    }
    case PLAT_CTL_RADIO: {
      auto* b = new QRadioButton(text, parent);
      b->setAutoExclusive(false);
      QObject::connect(b, &QRadioButton::clicked, b, [dlg, id] { plat_dlg_user_click(dlg, id); });
      w = b;
      break;
    }
    case PLAT_CTL_EDIT: {
      auto* e = new QLineEdit(text, parent);
      e->setReadOnly(c.style & PLAT_CS_READONLY);
      QObject::connect(e, &QLineEdit::textEdited, e,
                       [dlg, id](const QString& t) { plat_dlg_user_edit(dlg, id, t.toStdString()); });
      QObject::connect(e, &QLineEdit::editingFinished, e, [dlg, id] { plat_dlg_user_leave(dlg, id); });
      w = e;
      break;
    }
    case PLAT_CTL_COMBOBOX: {
      auto* b = new QComboBox(parent);
      QObject::connect(b, &QComboBox::activated, b, [dlg, id](int i) { plat_dlg_user_select(dlg, id, i); });
      w = b;
      break;
    }
    case PLAT_CTL_LISTBOX: {
      auto* l = new QListWidget(parent);
      QObject::connect(l, &QListWidget::currentRowChanged, l, [dlg, id](int i) {
        if (plat_dlg_get_selection(dlg, id) != i) plat_dlg_user_select(dlg, id, i);
      });
      w = l;
      break;
    }
    case PLAT_CTL_TAB: {
      // The pages are the items; choosing one is a selection change, which
      // the dialog sees while the old page's fields still show.
      auto* t = new QTabBar(parent);
      t->setExpanding(false);
      t->setUsesScrollButtons(true);
      t->setDrawBase(false);
      QObject::connect(t, &QTabBar::currentChanged, t, [dlg, id](int i) {
        if (i >= 0 && plat_dlg_get_selection(dlg, id) != i) plat_dlg_user_select(dlg, id, i);
      });
      w = t;
      break;
    }
    case PLAT_CTL_SCROLLBAR: {
      // Only the arrows mean something: the thumb stays in the middle, and
      // each arrow (or Up / Down with the focus) is one line up or down.
      auto* sb = new ArrowBar(parent);
      sb->setRange(0, 2);
      sb->setValue(1);
      sb->setFocusPolicy(Qt::StrongFocus);
      // The line is sent once the arrow's own handling ended: the dialog may
      // answer with a message box, which must not run inside the arrow's press.
      QObject::connect(sb, &QScrollBar::actionTriggered, sb, [sb, dlg, id](int action) {
        sb->setSliderPosition(1);
        // A box the line opened holds the mouse: the arrow's repeat ends
        // there, as it does when a held arrow loses the mouse. The arrow's
        // own dialog is modal itself and does not count.
        QWidget* modal = QApplication::activeModalWidget();
        if ((modal && modal != sb->window()) || QApplication::activePopupWidget()) {
          sb->stop_repeating();
          return;
        }
        int code = -1;
        if (action == QAbstractSlider::SliderSingleStepSub || action == QAbstractSlider::SliderPageStepSub) code = 0;
        if (action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderPageStepAdd) code = 1;
        if (code >= 0) QTimer::singleShot(0, app, [dlg, id, code] { plat_dlg_user_scroll(dlg, id, code); });
      });
      w = sb;
      break;
    }
    case PLAT_CTL_GROUPBOX: w = new QGroupBox(text, parent); break;
    case PLAT_CTL_PROGRESS: {
      auto* p = new QProgressBar(parent);
      p->setTextVisible(false);
      w = p;
      break;
    }
    default: w = new SwatchLabel(text, dlg, id, parent); break;
  }
  w->setGeometry(to_pixels(c));
  // A group box frames the controls drawn over it.
  if (c.kind == PLAT_CTL_GROUPBOX) w->lower();
  return w;
}

void sync_tabs(QTabBar* t, const PlatControlState& s) {
  QSignalBlocker block(t);
  bool same = t->count() == static_cast<int>(s.items.size());
  for (int i = 0; same && i < t->count(); ++i) same = t->tabText(i) == QString::fromStdString(s.items[i]);
  if (!same) {
    while (t->count() > 0) t->removeTab(0);
    for (const std::string& i : s.items) t->addTab(QString::fromStdString(i));
  }
  if (s.selection >= 0 && s.selection < t->count()) t->setCurrentIndex(s.selection);
}

void sync_control(QWidget* w, const PlatControlState& s) {
  QString text = QString::fromStdString(s.text);
  w->setEnabled(s.enabled);
  w->setVisible(s.shown);
  if (auto* b = dynamic_cast<QCheckBox*>(w)) {
    b->setText(text), b->setChecked(s.check);
  } else if (auto* r = dynamic_cast<QRadioButton*>(w)) {
    r->setText(text), r->setChecked(s.check);
  } else if (auto* p = dynamic_cast<QPushButton*>(w)) {
    p->setText(text);
  } else if (auto* e = dynamic_cast<QLineEdit*>(w)) {
    if (e->text() != text) e->setText(text);
  } else if (auto* c = dynamic_cast<QComboBox*>(w)) {
    QSignalBlocker block(c);
    c->clear();
    for (const std::string& i : s.items) c->addItem(QString::fromStdString(i));
    c->setCurrentIndex(s.selection);
  } else if (auto* l = dynamic_cast<QListWidget*>(w)) {
    QSignalBlocker block(l);
    l->clear();
    for (const std::string& i : s.items) l->addItem(QString::fromStdString(i));
    l->setCurrentRow(s.selection);
  } else if (auto* t = dynamic_cast<QTabBar*>(w)) {
    sync_tabs(t, s);
  } else if (dynamic_cast<QScrollBar*>(w)) {
    // Nothing to mirror: the arrows only send lines.
  } else if (auto* g = dynamic_cast<QGroupBox*>(w)) {
    g->setTitle(text);
  } else if (auto* pb = dynamic_cast<QProgressBar*>(w)) {
    pb->setRange(s.range_min, s.range_max), pb->setValue(s.position);
  } else if (auto* lb = dynamic_cast<QLabel*>(w)) {
    lb->setText(text);
    if (s.fill >= 0) {
      // COLORREF: red in the low byte.
      const QColor colour(s.fill & 0xFF, (s.fill >> 8) & 0xFF, (s.fill >> 16) & 0xFF);
      lb->setStyleSheet(QString("background-color: %1; border: 1px solid black;").arg(colour.name()));
    } else if (!lb->styleSheet().isEmpty()) {
      lb->setStyleSheet(QString());
    }
  }
}

// The widget that is the layer window's client area.
QWidget* client_widget(Mirror& m) {
  if (m.view) return m.view.data();
  if (m.panel) return m.panel.data();
  return m.top ? m.top->centralWidget() : nullptr;
}

// Height that the top-level widget adds above its client area (the menu bar).
int menu_height(Mirror& m, QWidget* client) {
  if (m.top->isVisible() && client && client->isVisible()) return m.top->height() - client->height();
  QWidget* bar = m.top->menuWidget();
  return bar && !bar->isHidden() ? bar->sizeHint().height() : 0;
}

// A template's texts are written for the dialog font's metrics; where Qt's
// font makes one wider its control grows to the right rather than cutting
// the text, and the group boxes with it (plat_dialog_fit_layout). A control
// that the dialog placed itself (plat_dlg_move_item) stands where it was put.
void fit_controls(PlatWindow dlg, const PlatDialogTemplate& t, Mirror& m) {
  std::vector<int> widths(m.controls.size(), 0);
  for (size_t i = 0; i < m.controls.size() && i < static_cast<size_t>(t.control_count); ++i) {
    const PlatControlKind kind = t.controls[i].kind;
    if (m.controls[i] && (kind == PLAT_CTL_STATIC || kind == PLAT_CTL_CHECKBOX || kind == PLAT_CTL_RADIO))
      widths[i] = m.controls[i]->sizeHint().width();
  }
  const std::vector<PlatRect> rects = plat_dialog_fit_layout(t, widths);
  for (size_t i = 0; i < m.controls.size() && i < rects.size(); ++i) {
    const PlatControlState* s = plat_dlg_control_at(dlg, static_cast<int>(i));
    const PlatRect& r = s && s->placed ? s->placed_rect : rects[i];
    const QRect g(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (m.controls[i] && m.controls[i]->geometry() != g) m.controls[i]->setGeometry(g);
  }
}

// The dialog grows with its controls, so that nothing is cut at its edge (its
// caption neither: qt_caption_width). A
// control that the dialog placed itself follows the dialog's size (it is put
// again at every new size) and is no reason to grow: growing for it while its
// new place is still to come would only make the window larger each time.
void grow_to_controls(PlatWindow dlg, Mirror& m) {
  const PlatRect c = plat_get_client_rect(dlg);
  const int caption = qt_caption_width(QString::fromStdString(plat_get_window_text(dlg)));
  int need_w = std::max(c.right, caption), need_h = c.bottom;
  for (size_t i = 0; i < m.controls.size(); ++i) {
    const QPointer<QWidget>& control = m.controls[i];
    if (!control) continue;
    const PlatControlState* s = plat_dlg_control_at(dlg, static_cast<int>(i));
    if (s && s->placed) continue;
    const QRect g = control->geometry();
    need_w = std::max(need_w, g.x() + g.width() + 6);
    need_h = std::max(need_h, g.y() + g.height() + 6);
  }
  if (need_w == c.right && need_h == c.bottom) return;
  const PlatRect r = plat_get_window_rect(dlg);
  plat_move_window(dlg, r.left, r.top, r.right - r.left + need_w - c.right, r.bottom - r.top + need_h - c.bottom);
}

// Puts the Qt window where the layer has it: the outer rectangle's corner
// and the client size. Only what differs is changed, so a window that the
// display placed (and reported) is left alone.
void apply_geometry(PlatWindow w, Mirror& m) {
  if (!m.top || m.top->isMaximized() || m.top->isMinimized()) return;
  if (!plat_is_window_visible(w) && m.top->isVisible()) return;  // about to hide: nothing moves
  const PlatRect r = plat_get_window_rect(w);
  const PlatRect c = plat_get_client_rect(w);
  QWidget* client = client_widget(m);
  reporting = true;
  const QPoint corner = m.top->isVisible() ? m.top->frameGeometry().topLeft() : m.top->pos();
  if (corner != QPoint(r.left, r.top)) {
    m.top->move(r.left, r.top);
    m.asked = QPoint(r.left, r.top);
  }
  if (m.view) m.view->setMinimumSize(0, 0);
  const QSize want(c.right, c.bottom + (m.view ? menu_height(m, client) : 0));
  if (m.top->size() != want) m.top->resize(want);
  reporting = false;
}

// Whether the window has an owner whose display window is not shown yet.
bool owner_hidden(PlatWindow w) {
  auto it = mirrors.find(plat_get_parent(w));
  return it != mirrors.end() && it->second.top && it->second.top->isHidden();
}

// The owned windows that the layer shows and that wait for this owner.
std::vector<PlatWindow> waiting_owned(PlatWindow owner) {
  std::vector<PlatWindow> found;
  for (auto& [w, m] : mirrors)
    if (m.top && m.top->isHidden() && plat_get_parent(w) == owner && plat_is_window_visible(w)) found.push_back(w);
  return found;
}
bool has_waiting_owned(PlatWindow owner) { return !waiting_owned(owner).empty(); }
void show_waiting_owned(PlatWindow owner) {
  auto it = mirrors.find(owner);
  if (it == mirrors.end() || !it->second.top || !it->second.top->isVisible()) return;
  for (PlatWindow w : waiting_owned(owner)) plat_backend_window_changed(w);
}

void report_placement(PlatWindow w) {
  auto it = mirrors.find(w);
  if (it == mirrors.end()) return;
  Mirror& m = it->second;
  QWidget* client = client_widget(m);
  if (!m.top || !client || !m.top->isVisible() || m.top->isMinimized() || !plat_is_window_visible(w)) return;
  const QRect f = m.top->frameGeometry();
  // A maximise, the time-out or the moves spent end the settling: the window
  // then stays where it is.
  const bool waiting = awaiting_frame(m);
  if (m.maximise_waiting && !waiting) {
    m.maximise_waiting = false;
    m.settling = false;
    m.top->showMaximized();  // the state change reports the new size
    return;
  }
  if (m.settling && !waiting) {
    if (!m.framed) {
      m.framed = true;
      m.framed_at.start();
    }
    const bool holding = m.framed_at.elapsed() < kHoldCornerMs;
    if (f.topLeft() != m.asked && holding) {
      // Placed by its client area, or by a request made before the frame was
      // known: the frame goes to the corner asked for, now that its size is
      // known.
      ++m.settle_moves;
      m.top->move(m.asked);
      return;
    }
    // Later a change of place is the window manager's or the user's.
    if (!holding) m.settling = false;
  }
  const QPoint o = client->mapToGlobal(QPoint(0, 0));
  const QRect c(o, client->size());
  plat_input_placement(w, PlatRect{f.left(), f.top(), f.left() + f.width(), f.top() + f.height()},
                       PlatRect{c.left(), c.top(), c.left() + c.width(), c.top() + c.height()});
  auto again = mirrors.find(w);  // the layer's answer may have changed the mirrors
  if (again == mirrors.end()) return;
  Mirror& now = again->second;
  if (now.placed && now.placed_outer == f && now.placed_client == c) return;
  now.placed = true;
  now.placed_outer = f;
  now.placed_client = c;
  if (!plat_get_parent(w)) input(w, PLAT_WM_WINDOWPOSCHANGED, 0, 0, 0, 0, 0);
}

// The cursor the layer shows, as a Qt cursor: the two system cursors, none,
// or a monochrome image (AND 0 XOR 0 black, AND 0 XOR 1 white, AND 1 XOR 0
// the screen, AND 1 XOR 1 inverted).
QCursor qt_cursor(PlatCursor cursor) {
  if (cursor == 0) return QCursor(Qt::BlankCursor);
  const PlatCursorImage* img = plat_cursor_image(cursor);
  if (!img || img->system == PLAT_CURSOR_ARROW) return QCursor(Qt::ArrowCursor);
  if (img->system == PLAT_CURSOR_WAIT) return QCursor(Qt::WaitCursor);
  uchar bits[PLAT_CURSOR_SIZE * 4], mask[PLAT_CURSOR_SIZE * 4];
  for (int row = 0; row < PLAT_CURSOR_SIZE; ++row) {
    const uint32_t b = ~(img->and_mask[row] ^ img->xor_mask[row]);  // black or inverted
    const uint32_t m = ~img->and_mask[row];                         // drawn at all
    for (int k = 0; k < 4; ++k) {
      bits[row * 4 + k] = static_cast<uchar>(b >> (24 - 8 * k));
      mask[row * 4 + k] = static_cast<uchar>(m >> (24 - 8 * k));
    }
  }
  const QSize size(PLAT_CURSOR_SIZE, PLAT_CURSOR_SIZE);
  return QCursor(QBitmap::fromData(size, bits, QImage::Format_Mono), QBitmap::fromData(size, mask, QImage::Format_Mono),
                 img->hot_x, img->hot_y);
}

PlatCursor shown_cursor = -1;  // last cursor put on the widgets; -1 none yet

// Puts plat_get_cursor() on every surface widget when it changed.
void apply_cursor() {
  const PlatCursor c = plat_get_cursor();
  if (c == shown_cursor || !app) return;
  shown_cursor = c;
  const QCursor q = qt_cursor(c);
  for (auto& [w, m] : mirrors)
    if (SurfaceWidget* v = m.view.data()) v->setCursor(q);
}

}  // namespace

const char* plat_backend_name() { return "qt"; }

namespace {

// The toolkit wants a private runtime folder; a session without one (a batch
// job started by cron or over ssh) gets its own in /tmp, made 0700 and owned
// by the user, instead of a warning on every start.
void ensure_runtime_dir() {
  const char* given = getenv("XDG_RUNTIME_DIR");
  if (given && *given) return;
  const std::string dir = "/tmp/milvex-runtime-" + std::to_string(static_cast<long>(getuid()));
  mkdir(dir.c_str(), 0700);
  struct stat st;
  if (lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0777) == 0700) {
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    return;
  }
  // Taken by somebody else, or not private: a fresh one.
  char fresh[] = "/tmp/milvex-runtime-XXXXXX";
  if (mkdtemp(fresh)) setenv("XDG_RUNTIME_DIR", fresh, 1);
}

// A batch run's standard error holds the program's own lines: the toolkit's
// debug output, notes and warnings (a platform plug-in without window
// hints, say) are dropped; its critical and fatal messages still go out.
void quiet_message_handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtCriticalMsg && type != QtFatalMsg) return;
  std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// A stop signal ends the program as closing its window does, whatever waits
// for a person: the toolkit's own modal dialogs (file, colour and print
// dialogs, in their own loops) are rejected, a popup menu is closed, and a
// wait of our queue returns so that its loop (the top one, a modal dialog's,
// a message box's) sees the signal. A message box ends in its own loop with
// the answer of a closed box.
void close_for_stop_signal() {
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(w);
    if (dialog && dialog->isVisible() && !qobject_cast<QMessageBox*>(dialog)) dialog->reject();
  }
  if (waiting) waiting->quit();
}

// The signal handler only records the signal: this looks for it in every
// event loop, the toolkit's included.
void watch_stop_signal() {
  auto* watch = new QTimer(app);
  QObject::connect(watch, &QTimer::timeout, watch, [] {
    if (plat_stop_signal()) close_for_stop_signal();
  });
  watch->start(50);
}

}  // namespace

namespace {

std::string display_tried;  // the display that plat_backend_init was to open

// True when the platform list (QT_QPA_PLATFORM's form: names separated by
// ';', each with optional ':arguments') names the platform.
bool names_platform(const std::string& list, const std::string& name) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(start, end - start);
    if (entry.substr(0, entry.find(':')) == name) return true;
    start = end + 1;
  }
  return false;
}

// The name of the list's first platform.
std::string first_platform(const std::string& list) { return list.substr(0, list.find_first_of(";:")); }

#if MILVEX_HAVE_XCB
xcb_connection_t* x_probe = nullptr;  // held until the toolkit has its own connection
#endif

// True when the list's first platform is the X one and its display cannot
// be opened (a display that is not there, or refuses us). The toolkit's own
// attempt would say so in misleading lines of the X library. The connection
// stays open until end_x_probe: a server whose last client leaves resets
// itself, and refuses connections meanwhile (a virtual display that only this
// program uses would refuse the toolkit).
bool x_display_missing(const std::string& list, const char* display) {
#if MILVEX_HAVE_XCB
  if (first_platform(list) != "xcb") return false;
  x_probe = xcb_connect(display, nullptr);
  if (xcb_connection_has_error(x_probe) == 0) return false;
  xcb_disconnect(x_probe);
  x_probe = nullptr;
  return true;
#else
  (void)list;
  (void)display;
  return false;
#endif
}

void end_x_probe() {
#if MILVEX_HAVE_XCB
  if (x_probe) xcb_disconnect(x_probe);
  x_probe = nullptr;
#endif
}

}  // namespace

const char* plat_backend_display() { return display_tried.c_str(); }

bool plat_backend_init(int* argc, char** argv, const PlatBackendOptions& options) {
  if (app) return true;
  ensure_runtime_dir();
  if (options.quiet) qInstallMessageHandler(quiet_message_handler);
  const char* chosen = getenv("QT_QPA_PLATFORM");
  const char* x11 = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  if (x11 && !*x11) x11 = nullptr;
  if (wayland && !*wayland) wayland = nullptr;
  const std::string given = chosen ? chosen : "";
  std::string wanted = given;
  if (wanted.empty()) {
    if (!x11 && !wayland) {
      // Nobody will look: automatic mode runs without a display.
      if (!options.automatic) return false;
      wanted = "offscreen";
    } else {
      // Window placement and immediate repaints behave as expected under X11.
      wanted = x11 ? "xcb" : "wayland";
    }
  }
  // The display of the platform tried first, for the reason of a start that fails.
  const char* named = first_platform(wanted) == "wayland" ? wayland : x11;
  display_tried = named ? named : "";
  if (x_display_missing(wanted, x11)) {
    if (!options.automatic) return false;
    wanted = "offscreen";
  }
  // The toolkit ends the program when no platform of its list can be
  // opened: the list ends in the offscreen one, so that a display that is
  // named and not there (gone, never started, refused) leaves the choice
  // here. A job that needs no window runs without one; a start that needs
  // the window ends with the reason.
  const bool fallback = !names_platform(wanted, "offscreen");
  setenv("QT_QPA_PLATFORM", (fallback ? wanted + ";offscreen" : wanted).c_str(), 1);
  (void)argc;
  (void)argv;
  app = new QApplication(app_argc, app_argv);
  end_x_probe();
  // Programs started from here choose their display themselves.
  if (given.empty()) unsetenv("QT_QPA_PLATFORM");
  else setenv("QT_QPA_PLATFORM", given.c_str(), 1);
  if (fallback && QGuiApplication::platformName() == "offscreen" && !options.automatic) {
    delete app;
    app = nullptr;
    return false;
  }
  QApplication::setQuitOnLastWindowClosed(false);
  qt_keep_captions_whole();
  // Numbers in files are read and written in the C locale whatever the desktop's.
  setlocale(LC_NUMERIC, "C");
  if (const char* shot = getenv("MILVEX_SNAPSHOT_AND_CLOSE"); shot && *shot) {
    // Window tests: a picture of the first main window after it settled, then a close.
    std::string path = shot;
    QTimer::singleShot(1500, app, [path] {
      for (auto& [w, m] : mirrors) {
        if (!m.view) continue;
        m.top->grab().save(QString::fromStdString(path), "PNG");
        input(w, PLAT_WM_CLOSE, 0, 0, 0, 0, 0);
        break;
      }
    });
  }
  watch_stop_signal();
  // The cursor follows the layer's choice, also inside long loops that poll.
  auto* cursor_timer = new QTimer(app);
  // So does the layer's idea of where each window lies: a display may move
  // a window or learn its frame without telling the widget.
  QObject::connect(cursor_timer, &QTimer::timeout, cursor_timer, [] {
    apply_cursor();
    std::vector<PlatWindow> shown;
    for (auto& [w, m] : mirrors) shown.push_back(w);
    for (PlatWindow w : shown) report_placement(w);
  });
  cursor_timer->start(30);
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QRect g = s->availableGeometry();
    plat_set_desktop_rect(PlatRect{g.left(), g.top(), g.right() + 1, g.bottom() + 1});
  }
  return true;
}

namespace {
QTranslator* toolkit_translator = nullptr;  // the toolkit's own texts in the interface's language
}  // namespace

// Qt's own texts are English; for another language its translation is taken
// when installed (a missing one leaves them English).
void plat_backend_set_language(const std::string& language) {
  if (!app) return;
  if (toolkit_translator) {
    QCoreApplication::removeTranslator(toolkit_translator);
    delete toolkit_translator;
    toolkit_translator = nullptr;
  }
  if (language.empty() || language == "en") return;
  auto* t = new QTranslator(app);
  if (t->load(QString::fromStdString("qtbase_" + language), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(t);
    toolkit_translator = t;
  } else {
    delete t;
  }
}

void plat_backend_shutdown() {
  toolkit_translator = nullptr;  // owned by the application, deleted with it
  shown_cursor = -1;
  for (auto& [w, m] : mirrors) delete m.top.data();
  mirrors.clear();
  delete app;
  app = nullptr;
}

bool plat_backend_wait(int timeout_ms) {
  if (!app) return false;
  if (timeout_ms == 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return true;
  }
  QEventLoop loop;
  QEventLoop* outer = waiting;
  waiting = &loop;
  if (timeout_ms > 0) QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
  loop.exec();
  waiting = outer;
  return true;
}

void plat_backend_wake() {
  if (waiting) waiting->quit();
}

void plat_backend_poll() {
  if (app) QCoreApplication::processEvents(QEventLoop::AllEvents);
  apply_cursor();
}

void plat_backend_window_created(PlatWindow w) {
  if (!app) return;
  Mirror m;
  QWidget* owner = nullptr;
  if (auto it = mirrors.find(plat_get_parent(w)); it != mirrors.end()) owner = it->second.top.data();
  auto* top = new TopWindow(w, owner);
  m.top = top;
  if (!plat_is_dialog(w)) {
    // Dialog windows get their controls once the layer built them.
    m.view = new SurfaceWidget(w, top);
    top->setCentralWidget(m.view);
  }
  mirrors[w] = m;
  if (m.view) m.view->setCursor(qt_cursor(plat_get_cursor()));
  top->setWindowTitle(QString::fromStdString(plat_get_window_text(w)));
  apply_geometry(w, mirrors[w]);
}

void plat_backend_window_destroyed(PlatWindow w) {
  auto it = mirrors.find(w);
  if (it == mirrors.end()) return;
  if (QMainWindow* top = it->second.top.data()) {
    top->hide();
    top->deleteLater();
  }
  mirrors.erase(it);
}

void plat_backend_window_changed(PlatWindow w) {
  auto it = mirrors.find(w);
  if (it == mirrors.end() || !it->second.top) return;
  Mirror& m = it->second;
  m.top->setWindowTitle(QString::fromStdString(plat_get_window_text(w)));
  apply_geometry(w, m);
  reporting = true;
  if (!plat_is_window_visible(w)) {
    m.top->hide();
  } else if (plat_is_iconic(w)) {
    m.top->showMinimized();
  } else if (!plat_is_modal_dialog(w) && owner_hidden(w)) {
    // An owned window waits for its owner: a window manager takes an owner
    // it does not manage yet for none, and would never keep this window above
    // it. The owner's showing shows it. (A modal dialog shows at once: its
    // caller waits for it.)
  } else if (m.top->isHidden() || m.top->isMinimized()) {
    // Only a modal dialog takes the keyboard: the keys of a run (pause,
    // abort) stay with the main window while the progress window shows.
    m.top->setAttribute(Qt::WA_ShowWithoutActivating, plat_is_dialog(w) && !plat_is_modal_dialog(w));
    // A modal dialog blocks the other windows (their menus too) while it shows.
    if (plat_is_modal_dialog(w)) m.top->setWindowModality(Qt::ApplicationModal);
    if (m.top->isHidden()) {
      const PlatRect r = plat_get_window_rect(w);
      m.settling = true;
      m.framed = false;
      m.asked = QPoint(r.left, r.top);
      m.settle_moves = 0;
      m.shown_at.start();
    }
    m.top->showNormal();
    // An owned window shows above its owner, also when it does not take the
    // keyboard (a window manager may put such a window under the active one).
    if (plat_get_parent(w)) m.top->raise();
    if (plat_is_modal_dialog(w)) m.top->activateWindow();
  }
  reporting = false;
  // After what the caller does next with the owner (a start maximised asks
  // for that at once, before the toolkit has seen the window mapped).
  if (m.top->isVisible() && has_waiting_owned(w)) QTimer::singleShot(0, app, [w] { show_waiting_owned(w); });
}

void plat_backend_menu_changed(PlatWindow w) {
  auto it = mirrors.find(w);
  if (it == mirrors.end() || !it->second.top) return;
  QMenuBar* bar = it->second.top->menuBar();
  bar->clear();
  PlatMenu menu = plat_get_menu(w);
  if (menu) add_items(bar, menu, post_to(w));
}

void plat_backend_dialog_changed(PlatWindow dlg, int id) {
  auto it = mirrors.find(dlg);
  if (it == mirrors.end() || !it->second.top) return;
  Mirror& m = it->second;
  const PlatDialogTemplate* t = plat_dialog_template(dlg);
  if (!t) return;
  if (!m.built) {
    // The window was mirrored before the layer knew it as a dialog: its
    // surface widget gives way to the panel of controls.
    m.built = true;
    m.view = nullptr;
    auto* panel = new SurfaceWidget(dlg, m.top, true);
    m.panel = panel;
    QFont font = panel->font();
    font.setPixelSize(12);  // close to the dialog font the templates' units are made for
    panel->setFont(font);
    m.top->setCentralWidget(panel);
    m.controls.clear();
    for (int i = 0; i < t->control_count; ++i) m.controls.emplace_back(make_control(dlg, t->controls[i], panel));
    // A label's "&X" moves the focus to the control after it, as the dialog's
    // keyboard interface expects.
    for (size_t i = 0; i + 1 < m.controls.size(); ++i) {
      auto* label = qobject_cast<QLabel*>(m.controls[i].data());
      if (label && label->text().contains('&')) label->setBuddy(m.controls[i + 1].data());
    }
    id = 0;
  }
  for (size_t i = 0; i < m.controls.size(); ++i) {
    QWidget* widget = m.controls[i].data();
    const PlatControlState* s = plat_dlg_control_at(dlg, static_cast<int>(i));
    if (!widget || !s || (id != 0 && s->tmpl->id != id)) continue;
    sync_control(widget, *s);
  }
  fit_controls(dlg, *t, m);
  grow_to_controls(dlg, m);
}

void plat_backend_maximise(PlatWindow w) {
  auto it = mirrors.find(w);
  if (!app || it == mirrors.end() || !it->second.top) return;
  Mirror& m = it->second;
  if (m.top->isVisible() && awaiting_frame(m)) {
    m.maximise_waiting = true;
    return;
  }
  m.top->showMaximized();  // the state change reports the new size
}

void plat_backend_flush(PlatWindow w, const PlatRect& r) {
  auto it = mirrors.find(w);
  if (it == mirrors.end()) return;
  apply_cursor();
  const QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  if (SurfaceWidget* v = it->second.view.data()) v->repaint(rect);
  if (SurfaceWidget* p = it->second.panel.data()) p->repaint(rect);
}

int plat_backend_track_popup(PlatMenu menu, int screen_x, int screen_y, PlatWindow window) {
  if (!app) return 0;
  QWidget* parent = nullptr;
  if (auto it = mirrors.find(window); it != mirrors.end()) parent = it->second.top.data();
  QMenu popup(parent);
  int chosen = 0;
  // The items post nothing themselves: the layer posts the one chosen.
  fill_menu(&popup, menu, [&chosen](int id) { chosen = id; });
  popup.exec(QPoint(screen_x, screen_y));
  return chosen;
}

int plat_backend_message_box(PlatWindow owner, const std::string& text, const std::string& caption,
                             uint32_t flags, int default_answer) {
  if (!app) return default_answer;
  QWidget* parent = nullptr;
  if (auto it = mirrors.find(owner); it != mirrors.end()) parent = it->second.top;
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  uint32_t icon = flags & 0xF0;
  box.setIcon(icon == PLAT_MB_ICONERROR ? QMessageBox::Critical
              : icon == PLAT_MB_ICONQUESTION ? QMessageBox::Question
              : icon == PLAT_MB_ICONWARNING ? QMessageBox::Warning
              : icon == PLAT_MB_ICONINFORMATION ? QMessageBox::Information : QMessageBox::NoIcon);
  struct Button { int id; QMessageBox::StandardButton b; };
  static const Button all[] = {{PLAT_IDOK, QMessageBox::Ok}, {PLAT_IDCANCEL, QMessageBox::Cancel},
                               {PLAT_IDABORT, QMessageBox::Abort}, {PLAT_IDRETRY, QMessageBox::Retry},
                               {PLAT_IDIGNORE, QMessageBox::Ignore}, {PLAT_IDYES, QMessageBox::Yes},
                               {PLAT_IDNO, QMessageBox::No}};
  static const std::vector<int> kinds[6] = {{PLAT_IDOK}, {PLAT_IDOK, PLAT_IDCANCEL},
                                            {PLAT_IDABORT, PLAT_IDRETRY, PLAT_IDIGNORE},
                                            {PLAT_IDYES, PLAT_IDNO, PLAT_IDCANCEL}, {PLAT_IDYES, PLAT_IDNO},
                                            {PLAT_IDRETRY, PLAT_IDCANCEL}};
  uint32_t kind = flags & 0x0F;
  if (kind > 5) kind = 0;
  bool has_default = false;
  for (int id : kinds[kind]) {
    for (const Button& b : all) {
      if (b.id != id) continue;
      box.addButton(b.b);
      if (id == default_answer) box.setDefaultButton(b.b), has_default = true;
    }
  }
  // Enter answers with the first button when the caller named none.
  if (!has_default && !box.buttons().isEmpty())
    box.setDefaultButton(qobject_cast<QPushButton*>(box.buttons().first()));
  // Our queue keeps running while the box waits: the box is shown modal and
  // our loop drains messages until it is answered.
  int answer = 0;
  QObject::connect(&box, &QMessageBox::finished, &box, [&](int) {
    QAbstractButton* clicked = box.clickedButton();
    QMessageBox::StandardButton sb = box.standardButton(clicked);
    answer = default_answer;
    for (const Button& b : all) {
      if (b.b == sb) answer = b.id;
    }
    if (!clicked && (kind == 1 || kind == 3 || kind == 5)) answer = PLAT_IDCANCEL;
    if (waiting) waiting->quit();
  });
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  box.raise();
  box.activateWindow();
  while (answer == 0) {
    if (plat_stop_signal()) {
      answer = plat_message_box_closed(flags);
      break;
    }
    PlatMessage msg;
    if (plat_peek_message(&msg, true)) {
      if (msg.message == PLAT_WM_QUIT) {
        plat_post_quit_message(static_cast<int>(msg.wparam));
        answer = default_answer;
        break;
      }
      plat_dispatch_message(msg);
      continue;
    }
    plat_backend_wait(20);
  }
  return answer;
}
