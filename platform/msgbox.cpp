#include "platform/msgbox.h"

#include <cstdio>

#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/system.h"

namespace {
bool unattended = false;
PlatUnattendedSink sink = nullptr;
int notices = 0;
}  // namespace

int plat_message_box_default(uint32_t flags) {
  static const int buttons[6][3] = {
      {PLAT_IDOK, PLAT_IDOK, PLAT_IDOK},
      {PLAT_IDOK, PLAT_IDCANCEL, PLAT_IDCANCEL},
      {PLAT_IDABORT, PLAT_IDRETRY, PLAT_IDIGNORE},
      {PLAT_IDYES, PLAT_IDNO, PLAT_IDCANCEL},
      {PLAT_IDYES, PLAT_IDNO, PLAT_IDNO},
      {PLAT_IDRETRY, PLAT_IDCANCEL, PLAT_IDCANCEL},
  };
  uint32_t kind = flags & 0x0F;
  if (kind > 5) kind = 0;
  int which = (flags & PLAT_MB_DEFBUTTON3) ? 2 : (flags & PLAT_MB_DEFBUTTON2) ? 1 : 0;
  return buttons[kind][which];
}

int plat_message_box_closed(uint32_t flags) {
  static const int answers[6] = {PLAT_IDOK, PLAT_IDCANCEL, PLAT_IDABORT, PLAT_IDCANCEL, PLAT_IDNO, PLAT_IDCANCEL};
  uint32_t kind = flags & 0x0F;
  return answers[kind > 5 ? 0 : kind];
}

int plat_message_box(PlatWindow owner, const std::string& text, const std::string& caption, uint32_t flags) {
  // Once a stop signal came the program is ending as a closed window ends:
  // no box waits for a person then; each is told as unattended and answered
  // as closed.
  const bool stopping = plat_stop_signal() != 0;
  int answer = stopping ? plat_message_box_closed(flags) : plat_message_box_default(flags);
  if (unattended || stopping) {
    std::string line = caption.empty() ? text : caption + ": " + text;
    // Line ends inside the text would break the one-line form of the log.
    for (char& c : line) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    // The sink shows the line on standard error in the program's own form;
    // without one it goes there as it is.
    if (sink) sink(line);
    else fprintf(stderr, "%s\n", line.c_str());
    if ((flags & 0x0F) == PLAT_MB_OK) ++notices;
    return answer;
  }
  return plat_backend_message_box(owner, text, caption, flags | PLAT_MB_TOPMOST, answer);
}

void plat_set_unattended(bool on) { unattended = on; }
bool plat_unattended() { return unattended; }
void plat_set_unattended_sink(PlatUnattendedSink s) { sink = s; }
int plat_unattended_notice_count() { return notices; }
