// Dynamic libraries (plug-in modules): opening by base name from a trusted
// folder or the system's library search, entry lookup by name, closing.
//
// A module "kvsim" is the file "libkvsim.so". It is looked for first in the
// folder the caller names (the program folder) and then through the system's
// own library search. The current folder is never searched: a library lying
// beside an NC program or a downloaded file must not run inside the program.
#pragma once

#include <string>
#include <vector>

using PlatDynlib = void*;  // nullptr = not loaded

struct PlatDynlibOpenResult {
  PlatDynlib handle = nullptr;
  std::string path;   // the file that was opened (or tried and failed)
  std::string error;  // why a file that exists could not be loaded; "" when none was found
};

// The file name of a module: "lib" + base + ".so".
std::string plat_dynlib_file_name(const std::string& base);

// Opens the module. `folder` (may be empty) is tried first with an absolute
// path; then, when `system_search` is set, the system's library search by
// file name. When LD_LIBRARY_PATH holds an empty or relative item the loader
// would read the current folder, so the search is then done here, folder by
// folder, over the safe places only (plat_dynlib_safe_search_folders).
// A base name that is not a plain name (holds '/', "..", or is empty) never loads.
PlatDynlibOpenResult plat_dynlib_open(const std::string& folder, const std::string& base, bool system_search);

// The exported symbol, or nullptr.
void* plat_dynlib_symbol(PlatDynlib lib, const char* name);

// Closes a handle from plat_dynlib_open; nullptr is ignored.
void plat_dynlib_close(PlatDynlib lib);

// True when a LD_LIBRARY_PATH value would make the loader search the current
// folder (an empty item or one that does not start with '/').
bool plat_dynlib_search_path_unsafe(const char* ld_library_path);

// The items of a LD_LIBRARY_PATH value that are left out of the search
// because the loader would read them from the current folder (empty or
// relative), in their order; none for nullptr or "".
std::vector<std::string> plat_dynlib_unsafe_search_items(const char* ld_library_path);

// The folders of the system's library search without the unsafe items, in the
// loader's order: the absolute LD_LIBRARY_PATH items, the program's own
// run path and the system's default folders (as the loader reports them),
// then the folders of the loader's configuration (/etc/ld.so.conf and the
// files it includes), each folder once.
std::vector<std::string> plat_dynlib_safe_search_folders(const char* ld_library_path);
