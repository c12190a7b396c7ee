// Which window a desktop (a task bar, a pager) asked to minimise. Such a
// request goes to the root window, where the window manager acts on it; a
// manager that minimises a transient window minimises its whole group, so the
// display windows only learn that they were minimised, not which one was
// meant. The request is watched on a connection of its own to the X display,
// so that the toolkit sees none of the root window's other events.
#pragma once

#include <cstdint>

class QObject;

// Starts watching (on the X display only; elsewhere nothing is asked).
void qt_watch_minimise_requests(QObject* parent);
// Whether a request came within the last moment, and whether the latest
// was for the given X window.
bool qt_minimise_request_recent();
bool qt_minimise_requested_for(uintptr_t x_window);
