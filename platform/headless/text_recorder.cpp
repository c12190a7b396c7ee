// Headless text backend: records text calls and measures with a fixed cell font.

#include "platform/headless/text_recorder.h"

#include "platform/text.h"

namespace {

// Both drawing calls build a record from the device context's current state, measure the text with
// the same metrics and append it here. Drawing and measuring thus agree, and a test can compare
// boxes exactly.
std::vector<PlatTextCall> recorded;

int font_height(PlatDC dc) {
  const PlatDCState* d = plat_dc_state(dc);
  const PlatFontDef* f = d ? plat_font_def(d->font) : nullptr;
  // Without a context state or a font definition the height is 12, so measuring still gives usable
  // sizes.
  return f ? f->height : 12;
}

PlatTextCall make_call(PlatDC dc, int kind, const std::string& text) {
  PlatTextCall c;
  c.kind = kind;
  c.dc = dc;
  c.text = text;
  if (const PlatDCState* d = plat_dc_state(dc)) {
    c.font = d->font;
    c.text_colour = d->text_colour;
    c.bk_mode = d->bk_mode;
    c.bk_colour = d->bk_colour;
  }
  return c;
}

}  // namespace

PlatTextMetrics plat_get_text_metrics(PlatDC dc) {
  PlatTextMetrics m;
  m.height = font_height(dc);
  // Four fifths of the height, rounded up; the descent takes the rest, so the two always add up.
  // Height 12 gives ascent 10, descent 2 and width 6.
  m.ascent = (m.height * 4 + 4) / 5;
  m.descent = m.height - m.ascent;
  m.average_char_width = (m.height + 1) / 2;
  return m;
}

PlatSize plat_get_text_extent(PlatDC dc, const std::string& text) {
  const PlatTextMetrics m = plat_get_text_metrics(dc);
  return PlatSize{plat_text_columns(text) * m.average_char_width, m.height};
}

void plat_text_out(PlatDC dc, int x, int y, const std::string& text) {
  PlatTextCall c = make_call(dc, PLAT_TEXT_OUT, text);
  const PlatSize sz = plat_get_text_extent(dc, text);
  c.rect = PlatRect{x, y, x + sz.cx, y + sz.cy};
  c.placed = c.rect;
  recorded.push_back(c);
}

void plat_draw_text(PlatDC dc, const std::string& text, const PlatRect& rect, unsigned format) {
  PlatTextCall c = make_call(dc, PLAT_TEXT_DRAW, text);
  c.rect = rect;
  c.format = format;
  const PlatSize sz = plat_get_text_extent(dc, text);
  int x = rect.left;
  // The low two bits are compared as one value, since they hold a single alignment choice. Text
  // wider than the rectangle sticks out on both sides when centred: 30 wide in 0 to 20 starts at
  // -5.
  if ((format & 3) == PLAT_DT_CENTRE)
    x = rect.left + (rect.right - rect.left - sz.cx) / 2;
  else if ((format & 3) == PLAT_DT_RIGHT)
    x = rect.right - sz.cx;
  const int y = (format & PLAT_DT_VCENTRE) ? rect.top + (rect.bottom - rect.top - sz.cy) / 2 : rect.top;
  c.placed = PlatRect{x, y, x + sz.cx, y + sz.cy};
  recorded.push_back(c);
}

// This is the live list, not a copy: later text calls add to it and a clear empties it.
const std::vector<PlatTextCall>& plat_text_recorded() { return recorded; }
void plat_text_clear_recorded() { recorded.clear(); }
