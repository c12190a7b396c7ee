#include "app/plugins/plugin.h"

#include "app/plugins/plugin_host.h"

int plugin_reader_for(const std::string& nc_path) {
  const PluginReaderSlots& r = plugin_registry.read;
  for (int s = 0; s < r.count && s < PLUGIN_SLOTS; ++s)
    if (r.path[s] && plugin_match_suffix(r.module[s], nc_path, r.suffix[s])) return s;
  return -1;
}

void plugin_choose_reader(const std::string& nc_path) {
  PluginReaderSlots& r = plugin_registry.read;
  const int previous = r.active_reader;
  if (previous >= 0 && previous < PLUGIN_SLOTS && r.module[previous] && r.close[previous]) r.close[previous]();
  r.active_reader = plugin_reader_for(nc_path);
}

