// The program's text sink: Qt's painter writes the text straight onto the
// device context's 32-bit surface, in the context's font (a Japanese-capable
// gothic face when none is named), text colour, background mode and clip.
// Bytes that are not UTF-8 (lines of NC programs written on Japanese Windows)
// are read as CP932.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <iconv.h>

#include <algorithm>
#include <string>

#include "platform/text.h"
#include "platform/text_sink.h"

namespace {

bool valid_utf8(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t more;
    if (c >= 0xC2 && c <= 0xDF) more = 1;
    else if (c >= 0xE0 && c <= 0xEF) more = 2;
    else if (c >= 0xF0 && c <= 0xF4) more = 3;
    else return false;
    if (n - i <= more) return false;
    for (size_t k = 1; k <= more; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

QString decode(const std::string& s) {
  if (valid_utf8(s)) return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  std::string out(s.size() * 3 + 4, '\0');
  char* in_p = const_cast<char*>(s.data());
  size_t in_left = s.size();
  char* out_p = out.data();
  size_t out_left = out.size();
  while (in_left > 0) {
    if (iconv(cd, &in_p, &in_left, &out_p, &out_left) != static_cast<size_t>(-1)) break;
    if (out_left < 4) break;
    // A byte that is not CP932 either is shown as a replacement mark.
    ++in_p, --in_left;
    *out_p++ = '?', --out_left;
  }
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

bool have_gui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

QFont font_of(const PlatDCState* d) {
  QFont f;
  const PlatFontDef* def = d ? plat_font_def(d->font) : nullptr;
  QStringList families;
  if (def && !def->face.empty()) families << QString::fromStdString(def->face);
  families << "IPAPGothic" << "IPAGothic" << "IPAexGothic" << "Noto Sans CJK JP" << "DejaVu Sans";
  f.setFamilies(families);
  f.setPixelSize(std::max(1, def ? def->height : 12));
  f.setWeight(def && def->weight >= 600 ? QFont::Bold : QFont::Normal);
  f.setItalic(def && def->italic);
  f.setStyleStrategy(QFont::NoAntialias);  // crisp text on the panel's flat faces, as on the rasterised lines
  return f;
}

QColor colour(PlatColor c) { return QColor(plat_red(c), plat_green(c), plat_blue(c)); }

// Paints the text with its box's top-left corner at (x, y), cut to clip.
void paint(PlatDC dc, const QString& text, int x, int y, const PlatRect& clip, const QFont* fitted = nullptr) {
  const PlatDCState* d = plat_dc_state(dc);
  if (!d || !d->surface || plat_rect_empty(clip) || !have_gui()) return;
  PlatSurface* s = d->surface;
  QImage img(s->pixels.data(), s->width, s->height, s->stride, QImage::Format_RGB32);
  const QFont f = fitted ? *fitted : font_of(d);
  const QFontMetrics fm(f);
  {
    QPainter p(&img);
    p.setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
    if (d->bk_mode == PLAT_OPAQUE)
      p.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), colour(d->bk_colour));
    p.setFont(f);
    p.setPen(colour(d->text_colour));
    p.drawText(QPoint(x, y + fm.ascent()), text);
  }
  // The painter sets the unused fourth byte; the surfaces keep it 0.
  const PlatRect touched = plat_rect_intersect(clip, PlatRect{x, y, x + fm.horizontalAdvance(text) + fm.height(), y + fm.height()});
  for (int row = touched.top; row < touched.bottom; ++row) {
    uint32_t* px = plat_surface_row(s, row);
    for (int col = touched.left; col < touched.right; ++col) px[col] &= 0x00FFFFFFu;
  }
}

}  // namespace

PlatTextMetrics plat_get_text_metrics(PlatDC dc) {
  PlatTextMetrics m;
  const PlatDCState* d = plat_dc_state(dc);
  if (!have_gui()) {
    const PlatFontDef* def = d ? plat_font_def(d->font) : nullptr;
    m.height = def ? def->height : 12;
    m.ascent = (m.height * 4 + 4) / 5;
    m.descent = m.height - m.ascent;
    m.average_char_width = (m.height + 1) / 2;
    return m;
  }
  const QFontMetrics fm(font_of(d));
  m.height = fm.height();
  m.ascent = fm.ascent();
  m.descent = fm.descent();
  m.average_char_width = fm.averageCharWidth();
  return m;
}

PlatSize plat_get_text_extent(PlatDC dc, const std::string& text) {
  if (!have_gui()) {
    const PlatTextMetrics m = plat_get_text_metrics(dc);
    return PlatSize{plat_text_columns(text) * m.average_char_width, m.height};
  }
  const QFontMetrics fm(font_of(plat_dc_state(dc)));
  return PlatSize{fm.horizontalAdvance(decode(text)), fm.height()};
}

void plat_text_out(PlatDC dc, int x, int y, const std::string& text) {
  const PlatDCState* d = plat_dc_state(dc);
  if (!d) return;
  paint(dc, decode(text), x, y, d->clip);
}

void plat_draw_text(PlatDC dc, const std::string& text, const PlatRect& rect, unsigned format) {
  const PlatDCState* d = plat_dc_state(dc);
  if (!d) return;
  const QString t = decode(text);
  PlatSize sz = plat_get_text_extent(dc, text);
  // The cells are measured for the system font of the layouts; where this
  // display's font is wider, a text that would be cut at its cell's edge is
  // drawn a little smaller instead, down to 8 px.
  QFont fitted;
  bool fit = false;
  const int room = rect.right - rect.left;
  if (have_gui() && !(format & PLAT_DT_NOCLIP) && room > 0 && sz.cx > room) {
    fitted = font_of(d);
    for (int px = fitted.pixelSize() - 1; px >= 8; --px) {
      fitted.setPixelSize(px);
      const QFontMetrics fm(fitted);
      sz = PlatSize{fm.horizontalAdvance(t), fm.height()};
      if (sz.cx <= room) break;
    }
    fit = true;
  }
  int x = rect.left;
  if ((format & 3) == PLAT_DT_CENTRE) x = rect.left + (rect.right - rect.left - sz.cx) / 2;
  else if ((format & 3) == PLAT_DT_RIGHT) x = rect.right - sz.cx;
  const int y = (format & PLAT_DT_VCENTRE) ? rect.top + (rect.bottom - rect.top - sz.cy) / 2 : rect.top;
  const PlatRect clip = (format & PLAT_DT_NOCLIP) ? d->clip : plat_rect_intersect(d->clip, rect);
  paint(dc, t, x, y, clip, fit ? &fitted : nullptr);
}
