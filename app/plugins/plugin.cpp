/*
 * Matches a path against the suffixes of the loaded plug-ins to find the slot that handles it, and
 * gives the basic-model loader three hooks into the work-load modules. Slots are tried from 0
 * upwards, so of two modules with the same suffix the lower slot wins. All of it reads
 * plugin_registry, so a choice has a result only once modules are loaded.
 */
#include "app/plugins/plugin.h"

#include "app/plugins/plugin_host.h"
#include "files/basic_model.h"

int plugin_reader_for(const std::string& nc_path) {
  const PluginReaderSlots& r = plugin_registry.read;
  for (int s = 0; s < r.count && s < PLUGIN_SLOTS; ++s)
    if (r.path[s] && plugin_match_suffix(r.module[s], nc_path, r.suffix[s])) return s;
  return -1;
}

void plugin_choose_reader(const std::string& nc_path) {
  PluginReaderSlots& r = plugin_registry.read;
  const int previous = r.active_reader;
  // The close comes before the new choice, while active_reader still names the old slot; it
  // happens even when the same reader is chosen again.
  if (previous >= 0 && previous < PLUGIN_SLOTS && r.module[previous] && r.close[previous]) r.close[previous]();
  r.active_reader = plugin_reader_for(nc_path);
}

// ---- Work-load and work-save plug-ins ---------------------------------------------------

int app_plugin_load_slot(const std::string& path) {
  const PluginLoadSlots& l = plugin_registry.load;
  for (int s = 0; s < PLUGIN_SLOTS && s < l.count; ++s)
    if (plugin_match_suffix(l.module[s], path, l.suffix[s])) return s;
  return -1;
}

int app_plugin_save_slot(const std::string& path) {
  const PluginSaveSlots& v = plugin_registry.save;
  for (int s = 0; s < PLUGIN_SLOTS && s < v.count; ++s)
    if (plugin_match_suffix(v.module[s], path, v.suffix[s])) return s;
  return -1;
}

namespace {

// The work-load plug-ins as sources of the reference and merge models.
int model_work_size(int slot, const std::string& path, double max[3], double min[3], double* pitch) {
  if (slot < 0 || slot >= PLUGIN_SLOTS) return 0;
  PluginLoadSlots& l = plugin_registry.load;
  if (slot >= l.count || !l.module[slot] || !l.get_work_size[slot] || !l.load_work[slot]) return 0;
  // PARAMETER is optional. If it leaves any value but 1 in ok, the load stops before the size is
  // read.
  if (l.parameter[slot]) {
    int ok = 1;
    l.parameter[slot](&ok);
    if (ok != 1) return 0;
  }
  std::string arg = path;
  *pitch = 0.0;
  l.get_work_size[slot](arg.data(), max, min, pitch);
  // A negative pitch from the module means failure; 0 passes.
  return *pitch >= 0 ? 1 : 0;
}

void model_load(int slot, const std::string& path, double pitch, int nx, int ny, float* heights, uint8_t* attr,
                int* lines) {
  if (slot < 0 || slot >= PLUGIN_SLOTS) return;
  PluginLoadSlots& l = plugin_registry.load;
  if (!l.module[slot] || !l.load_work[slot]) return;
  std::string arg = path;
  l.load_work[slot](arg.data(), &pitch, &nx, &ny, heights, attr, lines);
}

}  // namespace

void app_install_plugin_model_hooks() {
  basic_model_plugin_hooks.slot_for = app_plugin_load_slot;
  basic_model_plugin_hooks.work_size = model_work_size;
  basic_model_plugin_hooks.load = model_load;
}
