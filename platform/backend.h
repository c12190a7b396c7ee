// What a display backend provides to the platform layer. Exactly one backend
// is linked: platform/headless (tests, machines without a display library) or
// platform/qt (the program). The core calls these; the backend calls
// plat_input_message for the display's events.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handles.h"
#include "platform/surface.h"

struct PlatBackendOptions {
  bool automatic = false;  // unattended: no person will answer anything
  bool quiet = false;      // a batch run: the toolkit's own warnings stay off standard error
};

// Starts the display connection. argc/argv are the program's (the backend may
// take its own switches). False when no display can be used: none is named,
// or the one named cannot be opened. In automatic mode a display that cannot
// be opened is no failure: the backend then runs without one.
bool plat_backend_init(int* argc, char** argv, const PlatBackendOptions& options);
// The display that plat_backend_init was to open (":0", a Wayland socket's
// name); empty when none was named.
const char* plat_backend_display();
void plat_backend_shutdown();
// The interface's language ("ja", "en"): the toolkit's own dialogs (files,
// printing) take its texts where the toolkit has a translation installed.
void plat_backend_set_language(const std::string& language);

// Waits until input arrives or timeout_ms passes (-1: no limit). Returns false
// when nothing can ever arrive (no display and no timeout).
bool plat_backend_wait(int timeout_ms);
// Wakes a plat_backend_wait (a message was queued).
void plat_backend_wake();
// Delivers pending display events without waiting (key polling in long loops).
void plat_backend_poll();

// Mirroring of the layer's windows.
void plat_backend_window_created(PlatWindow window);
void plat_backend_window_destroyed(PlatWindow window);
void plat_backend_window_changed(PlatWindow window);  // title, visibility, placement
void plat_backend_menu_changed(PlatWindow window);    // the menu bar's tree changed
// A control's state changed (id 0: the whole dialog was built).
void plat_backend_dialog_changed(PlatWindow dialog, int control_id);
// Shows the rectangle of the window's surface now (synchronously).
void plat_backend_flush(PlatWindow window, const PlatRect& rect);
// Maximises a top-level window (the layer has noted its normal rectangle);
// the display reports the new size as input.
void plat_backend_maximise(PlatWindow window);

// Shows the popup menu at the screen point and waits for a choice: the chosen
// item's command id, 0 when the menu was dismissed.
int plat_backend_track_popup(PlatMenu menu, int screen_x, int screen_y, PlatWindow window);

// A message box that waits for a person (never called in automatic mode).
// Returns the answer's id (platform/msgbox.h).
int plat_backend_message_box(PlatWindow owner, const std::string& text, const std::string& caption,
                             uint32_t flags, int default_answer);
