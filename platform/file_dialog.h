// The common file dialog: open or save one file, with a filter list, a title,
// a starting folder and name, and an initialisation hook that may relabel the
// OK button and put a name into the file-name field. The Qt backend shows the
// toolkit's dialog; the headless backend answers from a script (tests) and
// cancels when nothing is scripted.
#pragma once

#include <string>
#include <vector>

#include "platform/handles.h"

struct PlatFileFilter {
  std::string description;  // "DMF(*.DMF)"
  std::string pattern;      // "*.DMF;*.STL"
};

// What the hook may change when the dialog initialises.
struct PlatFileDialogInit {
  std::string ok_label;   // "" keeps the toolkit's label
  std::string file_name;  // the file-name field (item 1152)
};
using PlatFileDialogHook = void (*)(PlatFileDialogInit* init);

struct PlatFileDialogRequest {
  bool save = false;
  std::string title;
  std::vector<PlatFileFilter> filters;
  // The user's own filter (the pattern), offered before the list; "" none.
  std::string custom_filter;
  std::string custom_description;
  int filter_index = 1;       // 1-based into filters; 0 the custom filter
  std::string folder;         // starting folder
  std::string file_name;      // starting name
  std::string default_extension;  // "" the selected filter's extension is added
  bool must_exist = false;        // open: the file must exist
  bool confirm_overwrite = false; // save: asks before replacing a file
  bool resizable = false;
  PlatFileDialogHook hook = nullptr;  // called once at initialisation
};

struct PlatFileDialogAnswer {
  std::string path;      // full path of the chosen file
  int filter_index = 1;  // the filter selected when OK was pressed
};

// Shows the dialog and waits for it. 1 with *answer filled when a file was
// chosen; 0 when cancelled or when no dialog can be shown (automatic mode,
// no display); *answer is then left unchanged.
int plat_file_dialog(PlatWindow owner, const PlatFileDialogRequest& request, PlatFileDialogAnswer* answer);

// The extension of the filter's first pattern ("*.DMF;*.STL" gives ".DMF";
// "*.*" and "*" give "") that a name typed without one receives.
std::string plat_filter_extension(const std::string& pattern);
// The chosen name with the extension of the filter when it has no extension
// of its own and default_extension is ""; then, when no file has that name
// exactly but one in the folder has it in other letter cases, that file's
// spelling.
std::string plat_file_dialog_complete_name(const std::string& path, const PlatFileDialogRequest& request,
                                           int filter_index);
// Whether a save dialog asks before replacing the file of the completed name
// (it asks about that name, never about the name as typed).
bool plat_file_dialog_asks_overwrite(const std::string& completed, const PlatFileDialogRequest& request);
