// The paint-stroke NC program: the recorded points traced one pen-down pass
// per stroke, every value an integer count of least input increments cut
// toward zero.

#include <cmath>

#include "config/state.h"
#include "config/controller.h"
#include "files/opt_nc.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "work/stroke.h"

namespace {

// trunc(v) for a value in increments, saturating at the ends of the range
// (NaN gives 0).
long long truncate_units(double v) {
  v = std::trunc(v);
  if (std::isnan(v)) return 0;
  if (v >= 9.2e18) return 9200000000000000000LL;
  if (v <= -9.2e18) return -9200000000000000000LL;
  return static_cast<long long>(v);
}

long long to_units_truncated(double mm, int u) { return truncate_units(mm * u); }

// A point is stored in single precision, where 30.8 mm is held as 30.7999992:
// a value that lies within one float step of a whole increment is that
// increment; the others are cut toward zero.
long long point_to_units_truncated(float mm, int u) {
  const double v = static_cast<double>(mm) * u;
  const double r = std::round(v);
  const float a = std::fabs(mm);
  const double step = (static_cast<double>(std::nextafter(a, HUGE_VALF)) - a) * u;
  return truncate_units(std::fabs(v - r) <= step ? r : v);
}

}  // namespace

std::string out_format_paint_strokes_nc() {
  const PointList& pl = point_list;
  int count = pl.count < 0 ? 0 : pl.count > WORK_POINT_LIST_SIZE ? WORK_POINT_LIST_SIZE : pl.count;
  int u = controller_def.unit > 0 ? controller_def.unit : 1000;
  char eor = controller_def.eor;
  bool has_eor = eor != ' ' && eor != '\0';
  std::string s;
  if (has_eor) s += plat_format("%c\n", eor);
  long long a = to_units_truncated(run_state.control_point[2], u);
  s += plat_format("G92X0Y0Z%lld\n", a);
  for (int i = 0; i < count; ++i) {
    long long x = point_to_units_truncated(pl.point[i][0], u);
    long long y = point_to_units_truncated(pl.point[i][1], u);
    long long z = point_to_units_truncated(pl.point[i][2], u);
    long long h = z + 5LL * u;  // approach 5 mm above the point
    if (i > 0 && pl.joined[i - 1] != 0) {
      s += plat_format("X%lldY%lldZ%lld\n", x, y, z);
      continue;
    }
    if (i == 0) s += plat_format("G00X%lldY%lld\n", x, y);
    else s += plat_format("G00Z%lld\nX%lldY%lld\n", a, x, y);
    s += plat_format("Z%lld\nG01X%lldY%lldZ%lld\n", h, x, y, z);
  }
  s += plat_format("G00Z%lld\nX%dY%d\n", a, 0, 0);
  if (has_eor) s += plat_format("%c\n", eor);
  return s;
}

int out_export_paint_strokes_nc() {
  if (point_list.count <= 0) return -1;
  return plat_write_file_atomic(app_state.stroke_export_path, out_format_paint_strokes_nc()) == PLAT_WRITE_OK ? 1
                                                                                                             : 0;
}
