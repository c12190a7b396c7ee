// The headless backend's records, for tests: what would have been shown.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/surface.h"

struct HeadlessMessageBox {
  PlatWindow owner = 0;
  std::string text;
  std::string caption;
  uint32_t flags = 0;
  int answer = 0;
};

struct HeadlessFlush {
  PlatWindow window = 0;
  PlatRect rect;
};

struct HeadlessPopup {
  PlatMenu menu = 0;
  int x = 0, y = 0;  // screen point
  PlatWindow window = 0;
};

struct HeadlessRecord {
  std::vector<HeadlessMessageBox> message_boxes;
  std::vector<std::string> titles;  // every title shown, in order
  std::vector<HeadlessFlush> flushes;
  int menu_bar_changes = 0;
  int dialog_changes = 0;
  int next_answer = 0;  // answer of the next message boxes; 0 = each box's default
  std::vector<HeadlessPopup> popups;  // every popup menu opened
  int popup_answer = 0;  // command id chosen in the next popups; 0 = dismissed
  // The frame the display puts around top-level windows (left, top, right,
  // bottom), reported to the layer whenever a shown window changes. It is
  // not the layer's own guess, so that no code can lean on that guess;
  // frame_given false leaves the layer's frame standing. A maximised window
  // fills the desktop rectangle.
  bool frame_given = true;
  PlatRect frame{3, 47, 5, 9};
};
extern HeadlessRecord headless_record;

// Clears the record.
void headless_reset();
