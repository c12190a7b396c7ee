#include "platform/file_dialog.h"

std::string plat_filter_extension(const std::string& pattern) {
  std::string first = pattern.substr(0, pattern.find(';'));
  const size_t dot = first.rfind('.');
  if (dot == std::string::npos) return "";
  std::string ext = first.substr(dot);
  if (ext.find_first_of("*?") != std::string::npos) return "";
  return ext;
}

std::string plat_file_dialog_complete_name(const std::string& path, const PlatFileDialogRequest& request,
                                           int filter_index) {
  if (path.empty()) return path;
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.find('.') != std::string::npos) return path;
  if (!request.default_extension.empty()) return path + "." + request.default_extension;
  std::string pattern;
  if (filter_index == 0) {
    pattern = request.custom_filter;
  } else if (filter_index >= 1 && filter_index <= static_cast<int>(request.filters.size())) {
    pattern = request.filters[static_cast<size_t>(filter_index - 1)].pattern;
  }
  return path + plat_filter_extension(pattern);
}
