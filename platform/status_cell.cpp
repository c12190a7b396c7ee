// Status cells: the framed text cells of the side panel and the status line.

#include <algorithm>

#include "platform/text_sink.h"

// Paints background, frame and text in that order, and draws nothing without a device state or
// with an empty rectangle.
void plat_draw_status_cell(PlatDC dc, const PlatRect& rect, const std::string& text, unsigned style) {
  if (!plat_dc_state(dc) || plat_rect_empty(rect)) return;
  plat_fill_rect_colour(dc, rect, kPlatFaceColour);
  if (!(style & PLAT_SBT_NOBORDERS)) {
    // Light top and left edges make the cell look raised; swapped colours make it look sunken. The
    // bottom and right edges are drawn last and so own the corners they share.
    const bool raised = (style & PLAT_SBT_POPOUT) != 0;
    const PlatColor top_left = raised ? kPlatFrameLight : kPlatFrameShadow;
    const PlatColor bottom_right = raised ? kPlatFrameShadow : kPlatFrameLight;
    plat_fill_rect_colour(dc, {rect.left, rect.top, rect.right, rect.top + 1}, top_left);
    plat_fill_rect_colour(dc, {rect.left, rect.top, rect.left + 1, rect.bottom}, top_left);
    plat_fill_rect_colour(dc, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, bottom_right);
    plat_fill_rect_colour(dc, {rect.right - 1, rect.top, rect.right, rect.bottom}, bottom_right);
  }
  // The parts before the first tab, between the tabs and after the second tab.
  std::string part[3];
  int k = 0;
  for (char ch : text) {
    // Only two tabs split: "a\tb\tc\td" gives "a", "b" and "c\td".
    if (ch == '\t' && k < 2) {
      ++k;
      continue;
    }
    part[k] += ch;
  }
  PlatRect inner{rect.left + 3, rect.top + 1, rect.right - 3, rect.bottom - 1};
  // A cell 4 wide would get its right edge 2 left of its left edge; this makes the width 0
  // instead.
  if (inner.right < inner.left) inner.right = inner.left;
  if (inner.bottom < inner.top) inner.bottom = inner.top;
  // The old colour and mode are put back below, so the caller's settings survive.
  const PlatColor old_colour = plat_set_text_colour(dc, kPlatFaceText);
  const int old_mode = plat_set_bk_mode(dc, PLAT_TRANSPARENT);
  static const unsigned align[3] = {PLAT_DT_LEFT, PLAT_DT_CENTRE, PLAT_DT_RIGHT};
  for (int i = 0; i < 3; ++i)
    if (!part[i].empty()) plat_draw_text(dc, part[i], inner, align[i] | PLAT_DT_VCENTRE);
  plat_set_text_colour(dc, old_colour);
  plat_set_bk_mode(dc, old_mode);
}
