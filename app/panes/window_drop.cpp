// Files dropped on the main window, and the wheel driver's message.
#include <string>
#include <vector>

#include "config/state.h"
#include "app/services/shell.h"
#include "app/services/sounds.h"
#include "app/panes/panes.h"
#include "config/colour_file.h"
#include "config/scan.h"
#include "platform/drop.h"
#include "platform/text.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/gdi.h"
#include "view/view.h"
#include "work/work.h"

namespace {

// Suffixes are compared on the last four characters, without regard to case.
bool has_suffix(const std::string& name, const char* suffix) {
  return name.size() >= 4 && plat_ieq(name.substr(name.size() - 4), suffix);
}

bool is_work_file(const std::string& name) { return has_suffix(name, ".DMF") || has_suffix(name, ".STL"); }

bool is_nc_program(const std::string& name) {
  for (const char* s : {".TTL", ".CTL", ".MTL", ".CTC", ".STL", ".DMF"}) {
    if (has_suffix(name, s)) return false;
  }
  return true;
}

// The long form on the older systems, and the target of a shortcut. A name
// that cannot be resolved stays as it was.
std::string normalise(std::string name) {
  const int os = app_system_info.os_code;
  if (os <= 13 || os == 22) {
    std::string longer;
    if (app_resolve_long_path(name, &longer, 4096) > 0) name = longer;
  }
  if (name.size() >= 4 && plat_ieq(name.substr(name.size() - 4), ".lnk")) {
    int length = static_cast<int>(name.size());
    app_resolve_shell_link(&name, &length);
  }
  return name;
}

void send(PlatWindow window, int command) { plat_send_message(window, PLAT_WM_COMMAND, static_cast<uintptr_t>(command)); }

// The first name that the test accepts, or nullptr.
template <class Test>
const std::string* first_of(const std::vector<std::string>& names, Test test) {
  for (const std::string& n : names) {
    if (test(n)) return &n;
  }
  return nullptr;
}

void take_definition(PlatWindow window, DefinitionFile* file, const std::string& path, int command) {
  file->path = path;
  app_state.file_preselected = 1;
  send(window, command);
}

}  // namespace

void app_on_drop_files(PlatWindow window, const PlatDropFiles* drop) {
  if (!drop) return;
  std::vector<std::string> names;
  names.reserve(drop->names.size());
  for (const std::string& n : drop->names) names.push_back(normalise(n));
  DefinitionFiles& d = definition_files;

  // One file of each kind, in this order of passes.
  if (const std::string* n = first_of(names, [](const std::string& s) { return has_suffix(s, ".MTL"); })) {
    take_definition(window, &d.mtl, *n, CMD_SELECT_MTL);
  }
  if (const std::string* n = first_of(names, [](const std::string& s) { return has_suffix(s, ".CTL"); })) {
    take_definition(window, &d.ctl, *n, CMD_SELECT_CTL);
  }
  if (const std::string* n = first_of(names, [](const std::string& s) { return has_suffix(s, ".TTL"); })) {
    take_definition(window, &d.ttl, *n, CMD_SELECT_TTL);
  }
  if (const std::string* n = first_of(names, [](const std::string& s) { return has_suffix(s, ".CTC"); })) {
    if (cfg_read_colour_file(*n)) view_apply_colour_changes();
    redraw_flags.full_render = 1;
    plat_invalidate(window, nullptr);
    plat_update_window(window);
    if (app_state.sound_on) app_play_sound(sound_bank.workset);
  }
  if (const std::string* n = first_of(names, is_work_file)) {
    if (has_suffix(*n, ".STL") && plat_key_down(PLAT_VK_CONTROL)) {
      // With Ctrl an STL file becomes the reference shape of an existing work.
      if (work_grid.state > WORK_NONE) {
        app_state.reference_path = *n;
        app_state.file_preselected = 1;
        send(window, CMD_REFERENCE_SHAPE);
      }
    } else {
      app_state.work_path = *n;
      app_state.file_preselected = 1;
      app_state.work_dropped = 1;
      send(window, CMD_WORK_LOAD);
    }
  }
  if (const std::string* n = first_of(names, is_nc_program)) {
    app_state.nc_path = *n;
    app_state.file_preselected = 1;
    send(window, CMD_NC_SELECT);
  }
  app_state.work_dropped = 0;
}

void app_on_wheel_message(PlatWindow window, uintptr_t wparam, intptr_t lparam) {
  uintptr_t keys = 0;
  if (plat_key_down(PLAT_VK_CONTROL)) keys |= PLAT_MK_CONTROL;
  if (plat_key_down(PLAT_VK_SHIFT)) keys |= PLAT_MK_SHIFT;
  // The driver's message carries the delta in wparam; WM_MOUSEWHEEL in its high word.
  const uintptr_t delta = static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(wparam)));
  plat_post_message(window, PLAT_WM_MOUSEWHEEL, (delta << 16) | keys, lparam);
  plat_set_focus(window);
}
