// The edit commands' file chooser on top of the common file dialogs.
#include "config/state.h"
#include "app/dialogs/dlg_file.h"
#include "config/settings.h"
#include "platform/files.h"

namespace {

// Opens with the OK button relabelled by *flag while the dialog is up.
int open_selecting(PlatWindow owner, int kind, int* flag, std::string* path) {
  std::string folder = model_file_settings.work_dir;
  *flag = 1;
  const int ok = app_open_file_dialog(owner, kind, &folder, path);
  *flag = 0;
  return ok;
}

// The save dialog proposes the name of *path in `folder`.
int save_in(PlatWindow owner, int kind, const std::string& folder, std::string* path) {
  std::string dir = folder;
  std::string name = plat_base_name(*path);
  if (!app_save_file_dialog(owner, kind, &dir, &name)) return 0;
  *path = name;
  return 1;
}

int choose_by_dialog(PlatWindow owner, int kind, std::string* path) {
  switch (kind) {
    case EDIT_FILE_MERGE:
      return open_selecting(owner, FILE_OPEN_WORK, &file_dialog_state.merge_selecting, path);
    case EDIT_FILE_REFERENCE:
      return open_selecting(owner, FILE_OPEN_REFERENCE, &file_dialog_state.reference_selecting, path);
    case EDIT_FILE_STROKE_NC: return save_in(owner, FILE_SAVE_NC, output_settings.nc_dir, path);
    case EDIT_FILE_IMAGE: return save_in(owner, FILE_SAVE_IMAGE, model_file_settings.work_dir, path);
    default: return 0;
  }
}

}  // namespace

AppFileChooser app_file_chooser = nullptr;

void app_install_file_chooser() { app_file_chooser = choose_by_dialog; }
