#include "platform/dynlib.h"

#include <dlfcn.h>
#include <glob.h>
#include <link.h>

#include <cctype>
#include <cstdlib>

#include "platform/files.h"

std::string plat_dynlib_file_name(const std::string& base) { return "lib" + base + ".so"; }

namespace {

// The items of a search path value, split as the loader splits it (':' and ';').
std::vector<std::string> search_items(const char* value) {
  std::vector<std::string> items;
  if (!value || !*value) return items;  // unset, or set but empty: the loader ignores it
  const std::string v = value;
  size_t start = 0;
  while (true) {
    const size_t end = v.find_first_of(":;", start);
    items.push_back(v.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return items;
    start = end + 1;
  }
}

bool safe_item(const std::string& item) { return !item.empty() && item[0] == '/'; }

}  // namespace

std::vector<std::string> plat_dynlib_unsafe_search_items(const char* ld_library_path) {
  std::vector<std::string> unsafe;
  for (const std::string& item : search_items(ld_library_path))
    if (!safe_item(item)) unsafe.push_back(item);
  return unsafe;
}

bool plat_dynlib_search_path_unsafe(const char* ld_library_path) {
  return !plat_dynlib_unsafe_search_items(ld_library_path).empty();
}

namespace {

void add_folder(std::vector<std::string>* folders, const std::string& folder) {
  if (!safe_item(folder)) return;
  for (const std::string& f : *folders)
    if (f == folder) return;
  folders->push_back(folder);
}

// The folders of the loader's configuration file: one folder a line ('#'
// begins a comment; an "=type" behind the name is old syntax), "include"
// lines naming further files by patterns (relative ones from the including
// file's folder). Includes nest at most a few levels deep.
void add_config_folders(const std::string& path, int depth, std::vector<std::string>* folders) {
  if (depth > 8) return;
  std::string text;
  if (!plat_read_file(path, &text)) return;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(begin, end - begin);
    begin = end + 1;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::vector<std::string> words;
    size_t p = 0;
    while (p < line.size()) {
      while (p < line.size() && isspace(static_cast<unsigned char>(line[p]))) ++p;
      size_t q = p;
      while (q < line.size() && !isspace(static_cast<unsigned char>(line[q]))) ++q;
      if (q > p) words.push_back(line.substr(p, q - p));
      p = q;
    }
    if (words.empty()) continue;
    if (words[0] == "include") {
      for (size_t i = 1; i < words.size(); ++i) {
        std::string pattern = words[i];
        if (pattern[0] != '/') pattern = plat_join_path(plat_dir_name(path), pattern);
        glob_t g;
        if (glob(pattern.c_str(), 0, nullptr, &g) == 0) {
          for (size_t k = 0; k < g.gl_pathc; ++k) add_config_folders(g.gl_pathv[k], depth + 1, folders);
        }
        globfree(&g);
      }
      continue;
    }
    if (words[0] == "hwcap") continue;
    std::string folder = words[0];
    const size_t eq = folder.find('=');
    if (eq != std::string::npos) folder.erase(eq);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    add_folder(folders, folder);
  }
}

// The loader's own list of folders for this program (LD_LIBRARY_PATH as it
// was at the start, the run path, the default folders).
void add_loader_folders(std::vector<std::string>* folders) {
  void* self = dlopen(nullptr, RTLD_LAZY);
  if (!self) return;
  Dl_serinfo size;
  if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
    std::vector<char> storage(size.dls_size);
    Dl_serinfo* info = reinterpret_cast<Dl_serinfo*>(storage.data());
    *info = size;
    if (dlinfo(self, RTLD_DI_SERINFOSIZE, info) == 0 && dlinfo(self, RTLD_DI_SERINFO, info) == 0) {
      for (unsigned i = 0; i < info->dls_cnt; ++i)
        if (info->dls_serpath[i].dls_name) add_folder(folders, info->dls_serpath[i].dls_name);
    }
  }
  dlclose(self);
}

}  // namespace

std::vector<std::string> plat_dynlib_safe_search_folders(const char* ld_library_path) {
  std::vector<std::string> folders;
  for (const std::string& item : search_items(ld_library_path)) add_folder(&folders, item);
  add_loader_folders(&folders);
  add_config_folders("/etc/ld.so.conf", 0, &folders);
  return folders;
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

namespace {

// Opens folder/file when that file exists: true when it exists (loaded or
// not, with r telling which), false when the folder has no such file.
bool open_in_folder(const std::string& folder, const std::string& file, PlatDynlibOpenResult* r) {
  const std::string path = plat_join_path(folder, file);
  if (!plat_file_exists(path)) return false;
  dlerror();
  r->path = path;
  r->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!r->handle) {
    r->error = last_error();
    if (r->error.empty()) r->error = "cannot be loaded";
  }
  return true;
}

}  // namespace

PlatDynlibOpenResult plat_dynlib_open(const std::string& folder, const std::string& base, bool system_search) {
  PlatDynlibOpenResult r;
  if (!plain_base_name(base)) return r;
  const std::string file = plat_dynlib_file_name(base);
  // The folder must be absolute: a relative one would be read from the current folder.
  // A broken module found there is not replaced by another one.
  if (!folder.empty() && folder[0] == '/' && open_in_folder(folder, file, &r)) return r;
  if (!system_search) return r;
  const char* search_path = getenv("LD_LIBRARY_PATH");
  if (plat_dynlib_search_path_unsafe(search_path)) {
    // The loader would read the current folder: the safe folders one by one.
    // As in the loader's search, a file that cannot be loaded (another
    // machine's library) is passed over; the first such failure is told when
    // no folder has a loadable one.
    // The folders are found once for all modules of a start (the same value).
    static std::string folders_of;
    static std::vector<std::string> folders;
    if (folders.empty() || folders_of != search_path) {
      folders = plat_dynlib_safe_search_folders(search_path);
      folders_of = search_path;
    }
    PlatDynlibOpenResult first_failure;
    for (const std::string& f : folders) {
      PlatDynlibOpenResult tried;
      if (!open_in_folder(f, file, &tried)) continue;
      if (tried.handle) return tried;
      if (first_failure.path.empty()) first_failure = tried;
    }
    return first_failure;
  }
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
