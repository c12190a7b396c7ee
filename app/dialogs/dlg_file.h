// The three common file dialogs of the shell: open (definition files, works,
// reference shapes), save (works, NC data, images) and the NC program open
// dialog, with their filter lists (plug-in entries appended), titles in both
// languages, remembered filter indexes, and the hook that relabels the OK
// button of the special loads and presets the file name.
#pragma once

#include <string>
#include <vector>

#include "platform/file_dialog.h"
#include "platform/handles.h"

// Open-dialog kinds.
enum FileOpenKind {
  FILE_OPEN_TOOL_TABLE = 0,
  FILE_OPEN_CONTROLLER = 1,
  FILE_OPEN_WORK = 2,
  FILE_OPEN_MACHINE = 4,
  FILE_OPEN_REFERENCE = 5,
};
// Save-dialog kinds.
enum FileSaveKind { FILE_SAVE_WORK = 1, FILE_SAVE_NC = 2, FILE_SAVE_IMAGE = 3 };

struct FileDialogState {
  int open_filter[6] = {1, 1, 3, 1, 1, 3};  // remembered index per open kind
  int save_filter[4] = {1, 1, 1, 1};        // per save kind (index 0 unused)
  int nc_filter = 0;                        // 0: the user's own pattern
  // Hook state: a name written into the file-name field when the dialog opens.
  std::string preset_name;                  // at most 255 bytes
  int preset_pending = 0;
  // Relabelling of the OK button, besides TiltLoadOptions.active and
  // PressLoadOptions.active: a reference or a merge shape is being chosen.
  int reference_selecting = 0;
  int merge_selecting = 0;
};
extern FileDialogState file_dialog_state;

// The filter index chosen in the last work open dialog (1 model file, 2 STL,
// 3 both, 4.. the work-load plug-ins in slot order) and in the last
// reference-shape open dialog.
extern int work_load_filter;
extern int reference_filter;
// The index chosen in the last save dialog (for the work save, its WorkSaveKind).
extern int last_save_format;

// The filter list and title of an open kind (empty list for an unknown kind).
std::vector<PlatFileFilter> app_open_dialog_filters(int kind);
std::string app_open_dialog_title(int kind);
std::vector<PlatFileFilter> app_save_dialog_filters(int kind);
std::string app_save_dialog_title(int kind);

// 1 when a file was chosen: *path gets the full path, *folder its folder
// (ending in '/'). 0 when cancelled (or in automatic mode): nothing changes.
int app_open_file_dialog(PlatWindow owner, int kind, std::string* folder, std::string* path);
// The save dialog starts in *folder with the name *path; outputs as above.
int app_save_file_dialog(PlatWindow owner, int kind, std::string* folder, std::string* path);
// The NC program: *pattern (the last NC file pattern) is offered as the
// user's own filter; on OK the chosen path replaces it and *folder gets its folder.
int app_open_nc_dialog(PlatWindow owner, std::string* folder, std::string* pattern);

// At the dialog's initialisation: the OK label of a tilted load, a reversed
// load, a reference or a merge selection, then the preset name (once).
void app_file_dialog_hook(PlatFileDialogInit* init);

// Kinds of file an edit command chooses without a dialog of its own.
enum { EDIT_FILE_MERGE = 1, EDIT_FILE_REFERENCE = 2, EDIT_FILE_STROKE_NC = 3, EDIT_FILE_IMAGE = 4 };
// The file dialogs install their chooser here: it proposes *path and returns 1
// with the chosen path, 0 on cancel. Without one every choice is cancelled.
using AppFileChooser = int (*)(PlatWindow owner, int kind, std::string* path);
extern AppFileChooser app_file_chooser;
// Installs the file dialogs as the edit commands' file chooser: merge and
// reference shapes through the work and reference open dialogs, the stroke
// export through the NC save dialog, view images through the image save dialog.
void app_install_file_chooser();
