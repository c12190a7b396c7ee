// The headless file dialog's script: answers given by tests in order, and
// every request seen (after its hook ran).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/file_dialog.h"

struct HeadlessFileAnswer {
  bool ok = true;        // false: the person cancels
  std::string path;      // chosen name; without a folder it lands in the request's folder
  int filter_index = -1; // -1 keeps the request's index
};

struct HeadlessFileDialogSeen {
  PlatWindow owner = 0;
  PlatFileDialogRequest request;
  PlatFileDialogInit init;  // the OK label and file-name field after the hook
};

struct HeadlessFileDialogScript {
  std::deque<HeadlessFileAnswer> answers;  // an empty script cancels
  std::vector<HeadlessFileDialogSeen> seen;
};
extern HeadlessFileDialogScript headless_file_dialogs;

void headless_file_dialog_reset();
