#include "platform/dynlib.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/files.h"

std::string plat_dynlib_file_name(const std::string& base) { return "lib" + base + ".so"; }

bool plat_dynlib_search_path_unsafe(const char* ld_library_path) {
  if (!ld_library_path) return false;
  std::string v = ld_library_path;
  if (v.empty()) return false;  // set but empty: the loader ignores it
  size_t start = 0;
  while (true) {
    size_t end = v.find_first_of(":;", start);
    std::string item = v.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (item.empty() || item[0] != '/') return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

namespace {

bool plain_base_name(const std::string& base) {
  if (base.empty()) return false;
  if (base.find('/') != std::string::npos || base.find('\\') != std::string::npos) return false;
  if (base.find("..") != std::string::npos) return false;
  return true;
}

// dlerror() text of the last failure ("" when none).
std::string last_error() {
  const char* e = dlerror();
  return e ? std::string(e) : std::string();
}

}  // namespace

PlatDynlibOpenResult plat_dynlib_open(const std::string& folder, const std::string& base, bool system_search) {
  PlatDynlibOpenResult r;
  if (!plain_base_name(base)) return r;
  const std::string file = plat_dynlib_file_name(base);
  // The folder must be absolute: a relative one would be read from the current folder.
  if (!folder.empty() && folder[0] == '/') {
    std::string path = plat_join_path(folder, file);
    if (plat_file_exists(path)) {
      dlerror();
      r.path = path;
      r.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (r.handle) return r;
      r.error = last_error();
      if (r.error.empty()) r.error = "cannot be loaded";
      return r;  // a broken module in the program folder is not replaced by another one
    }
  }
  if (!system_search) return r;
  if (plat_dynlib_search_path_unsafe(getenv("LD_LIBRARY_PATH"))) return r;
  dlerror();
  r.handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (r.handle) {
    r.path = file;
    return r;
  }
  std::string e = last_error();
  // "cannot open shared object file: No such file" only says that it is absent.
  if (e.find("No such file") == std::string::npos) {
    r.path = file;
    r.error = e;
  }
  return r;
}

void* plat_dynlib_symbol(PlatDynlib lib, const char* name) {
  if (!lib || !name) return nullptr;
  return dlsym(lib, name);
}

void plat_dynlib_close(PlatDynlib lib) {
  if (lib) dlclose(lib);
}
