/*
 * Listens on the X root window for client messages asking that a window be iconified, and
 * remembers the latest one with its arrival time. A socket notifier drains the private connection
 * from the event loop, and the query functions drain it again before they answer. The state is
 * shared at file level without a lock, so the calls belong on one thread. Without XCB, stubs do
 * nothing or answer false.
 */
#include "platform/qt/minimise_requests.h"

#ifdef MILVEX_HAVE_XCB

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QObject>
#include <QSocketNotifier>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kIconicState = 3;          // the state a minimise request asks for
constexpr qint64 kRequestLifetimeMs = 1000;   // how long a request explains a minimise

xcb_connection_t* connection = nullptr;
xcb_atom_t change_state = XCB_ATOM_NONE;
uintptr_t requested = 0;
QElapsedTimer requested_at;

xcb_atom_t atom(const char* name) {
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  xcb_atom_t a = XCB_ATOM_NONE;
  if (reply) a = reply->atom;
  std::free(reply);
  return a;
}

// Reads what has arrived: a minimise request is noted, the root window's
// other events are dropped.
void drain() {
  if (!connection) return;
  while (xcb_generic_event_t* e = xcb_poll_for_event(connection)) {
    // The top bit marks events sent by another client: a client message (33) sent that way arrives
    // as 161, and the mask brings it back to 33.
    if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
      const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
      if (m->type == change_state && m->format == 32 && m->data.data32[0] == kIconicState) {
        requested = m->window;
        requested_at.start();
      }
    }
    std::free(e);
  }
}

// The root window's changes among its children: the requests arrive with them.
bool select_on_root() {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  if (!screens.rem) return false;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  const xcb_void_cookie_t cookie =
      xcb_change_window_attributes_checked(connection, screens.data->root, XCB_CW_EVENT_MASK, &mask);
  xcb_generic_error_t* error = xcb_request_check(connection, cookie);
  std::free(error);
  return error == nullptr;
}

}  // namespace

void qt_watch_minimise_requests(QObject* parent) {
  if (connection || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return;
  }
  // atom() and select_on_root() use the global connection, so it is set first and reset to null on
  // failure, which lets a later call try again.
  connection = c;
  change_state = atom("WM_CHANGE_STATE");
  if (change_state == XCB_ATOM_NONE || !select_on_root()) {
    xcb_disconnect(connection);
    connection = nullptr;
    return;
  }
  xcb_flush(connection);
  auto* notifier = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { drain(); });
  QObject::connect(parent, &QObject::destroyed, [] {
    if (connection) xcb_disconnect(connection);
    connection = nullptr;
  });
}

bool qt_minimise_request_recent() {
  // A request may still sit unread in the socket if the event loop has not run the notifier yet,
  // so it is fetched first.
  drain();
  // A request is never cleared, it only ages: at 999 ms it still counts, at 1000 ms no longer.
  return requested && requested_at.isValid() && requested_at.elapsed() < kRequestLifetimeMs;
}

bool qt_minimise_requested_for(uintptr_t x_window) { return qt_minimise_request_recent() && requested == x_window; }

#else  // without the X protocol library no request is seen: the frame's own button still works

void qt_watch_minimise_requests(QObject*) {}
bool qt_minimise_request_recent() { return false; }
bool qt_minimise_requested_for(uintptr_t) { return false; }

#endif
