#include "platform/file_dialog.h"

#include "platform/files.h"

std::string plat_filter_extension(const std::string& pattern) {
  std::string first = pattern.substr(0, pattern.find(';'));
  const size_t dot = first.rfind('.');
  if (dot == std::string::npos) return "";
  std::string ext = first.substr(dot);
  if (ext.find_first_of("*?") != std::string::npos) return "";
  return ext;
}

namespace {

// The name with the extension it is to receive, as typed otherwise.
std::string with_extension(const std::string& path, const PlatFileDialogRequest& request, int filter_index) {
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

}  // namespace

std::string plat_file_dialog_complete_name(const std::string& path, const PlatFileDialogRequest& request,
                                           int filter_index) {
  if (path.empty()) return path;
  const std::string named = with_extension(path, request, filter_index);
  // A file that is there under another spelling of the name is the file
  // meant (the loaded box.dmf for a proposed "box" under "*.DMF"): its own
  // spelling is kept, so that a save replaces it instead of writing a second
  // file beside it.
  if (plat_file_exists(named)) return named;
  const std::string found = plat_find_file(named);
  if (found.empty()) return named;
  const size_t slash = named.rfind('/');
  return (slash == std::string::npos ? std::string() : named.substr(0, slash + 1)) + plat_base_name(found);
}

bool plat_file_dialog_asks_overwrite(const std::string& completed, const PlatFileDialogRequest& request) {
  return request.save && request.confirm_overwrite && !completed.empty() && plat_file_exists(completed);
}
