// The scripted file dialog of the headless backend.
#include "platform/files.h"
#include "platform/headless/headless_file_dialog.h"
#include "platform/platform.h"

// Plays file dialogs from a queue: each request is run through its hook and logged, then the front
// answer is taken and turned into a full path.
HeadlessFileDialogScript headless_file_dialogs;

void headless_file_dialog_reset() { headless_file_dialogs = HeadlessFileDialogScript{}; }

int plat_file_dialog(PlatWindow owner, const PlatFileDialogRequest& request, PlatFileDialogAnswer* answer) {
  HeadlessFileDialogSeen seen;
  seen.owner = owner;
  seen.request = request;
  seen.init.file_name = request.file_name;
  if (request.hook) request.hook(&seen.init);
  // Stored after the hook, so that its changes to the init fields are in the log, and before any
  // cancel returns.
  headless_file_dialogs.seen.push_back(seen);
  if (headless_file_dialogs.answers.empty()) return 0;
  HeadlessFileAnswer a = headless_file_dialogs.answers.front();
  headless_file_dialogs.answers.pop_front();
  if (!a.ok || a.path.empty()) return 0;
  // Index 0 is passed on as given; only a negative one falls back to the request's.
  const int index = a.filter_index >= 0 ? a.filter_index : request.filter_index;
  std::string path = a.path;
  if (path[0] != '/') path = plat_join_path(request.folder, path);
  answer->path = plat_file_dialog_complete_name(path, request, index);
  answer->filter_index = index;
  return 1;
}
