// The main window's title: machine, NC program, work, definition files, colour
// mode, display thinning, the blinking stop reason of a paused run and the
// check modes; and the frame corrections for placing the attached windows.
#pragma once

#include <string>

#include "platform/handles.h"

// Everything the title shows, gathered from the records.
struct TitleFacts {
  int english = 0;
  std::string machine_name;
  int nc_selected = 0;
  std::string nc_path, work_path;
  std::string ttl_path, ctl_path, mtl_path;
  int work_exists = 0;       // a work grid is defined
  int colour_by_pen = 1;     // else by cut direction
  int thinning = 1;          // display thinning (1 = every node)
  int paused = 0;
  int wait_pending = 0;
  int wait_mcode = 0;        // the M-code of the pending wait file
  int stop_blink = 0;
  int radius_alarm = 0;      // a radius-offset alarm was raised
  int interference_state = 0;
  int rapid_check = 0, arbor_check = 0, length_check = 0, tip_check = 0;
};

// The title text for the facts.
std::string app_compose_title(const TitleFacts& f);
// Gathers the facts from the records.
TitleFacts app_title_facts();
// Builds the title and sets it, unless a wait is pending in a synchronised run.
void app_update_title(PlatWindow window);
// Set while instance synchronisation (SYNC or MAPFILE) is active.
extern int app_title_sync_active;

// Frame corrections (px) for the OS code and border width.
void app_get_frame_metrics(int os_code, int border_width, int* dx, int* dy);
