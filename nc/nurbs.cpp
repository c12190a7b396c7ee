// Point-list curves: the G06.2 / G132 block read into NcPointList, the
// rational B-spline evaluated with the Cox-de Boor basis, measured span by
// span and walked step by step for the run (the view draws it with the same
// steps).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "config/controller.h"
#include "nc/nc.h"

NcPointList nc_point_list;

namespace {

constexpr int kSpanChords = 10;        // chords of a measured span
constexpr double kMaxSpanSteps = 1 << 24;  // a tiny step on a long span is capped

bool is_letter(unsigned char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// What one line of the block holds.
struct PointLine {
  double axis[3] = {};
  int axis_given[3] = {};
  double weight = 1.0;
  int weight_given = 0;
  double knot = 0;
  int knot_given = 0;
  bool any_point_word() const { return axis_given[0] || axis_given[1] || axis_given[2] || weight_given; }
};

// Reads the words of one line from pos; P and F only when `first`.
void read_point_line(int pos, const char* text, char knot_letter, bool first, PointLine* out) {
  const ControllerDef& c = controller_def;
  const int len = static_cast<int>(strnlen(text, NC_BLOCK_TEXT_SIZE - 1));
  while (pos >= 0 && pos < len && text[pos] != '\n') {
    const unsigned char ch = static_cast<unsigned char>(text[pos]);
    const int before = pos;
    int p = pos + 1;
    if (ch == '(') {
      nc_skip_comment(&pos, text);
    } else if (ch == static_cast<unsigned char>(c.axis_letter[0]) ||
               ch == static_cast<unsigned char>(c.axis_letter[1]) ||
               ch == static_cast<unsigned char>(c.axis_letter[2])) {
      const int s = ch == static_cast<unsigned char>(c.axis_letter[0])   ? 0
                    : ch == static_cast<unsigned char>(c.axis_letter[1]) ? 1
                                                                        : 2;
      double v = nc_read_coord_value(&p, text);
      out->axis[s] = c.axis_reversed[s] ? -v : v;
      out->axis_given[s] = 1;
      pos = p;
    } else if (ch == 'R') {
      out->weight = nc_read_real_word(&p, text);
      out->weight_given = 1;
      pos = p;
    } else if (ch == static_cast<unsigned char>(knot_letter)) {
      out->knot = nc_read_coord_value(&p, text);
      out->knot_given = 1;
      pos = p;
    } else if (first && ch == 'P') {
      int order = 0;
      nc_read_int_word(&p, text, &order);
      // An order beyond the arrays (or below 1) keeps the arrays and the basis in bounds.
      nc_point_list.order = std::clamp(order, 1, NC_NURBS_MAX_ORDER);
      pos = p;
    } else if (first && ch == 'F') {
      nc_read_feed_word(&pos, text);
    } else if (is_letter(ch)) {
      pos = nc_value_end(pos + 1, text);
    } else {
      ++pos;
    }
    if (pos <= before) pos = before + 1;
  }
}

// The control point of a line: read like axis words (incremental base,
// scaling); missing values repeat the previous point's.
void take_point(const PointLine& line, const double previous[3], double out[3]) {
  NcModalState& m = nc_modal_state;
  for (int s = 0; s < 3; ++s) {
    if (!line.axis_given[s]) {
      out[s] = previous[s];
      continue;
    }
    double v = line.axis[s];
    if (m.incremental) v += m.prog_pos[s];
    m.prog_pos[s] = v;
    if (nc_transform_state.scale_active) nc_scale_axis_value(s, &v);
    out[s] = v;
  }
}

// The weighted combination of the control points first .. first + k - 1.
int combine(int first, int k, const double* basis, double out[3]) {
  const NcPointList& pl = nc_point_list;
  double sum_w = 0, sum[3] = {};
  double plain_w = 0, plain[3] = {};
  for (int j = 0; j < k; ++j) {
    const int c = first + j;
    if (c < 0 || c >= pl.count) continue;
    const double n = basis[j];
    const double wn = pl.weight[c] * n;
    sum_w += wn;
    sum[0] += wn * pl.x[c];
    sum[1] += wn * pl.y[c];
    sum[2] += wn * pl.z[c];
    plain_w += n;
    plain[0] += n * pl.x[c];
    plain[1] += n * pl.y[c];
    plain[2] += n * pl.z[c];
  }
  if (sum_w != 0 && std::isfinite(sum_w)) {
    for (int s = 0; s < 3; ++s) out[s] = sum[s] / sum_w;
    return 1;
  }
  // Weights that cancel (all zero, say) would divide by zero: the polynomial curve stands in.
  if (plain_w != 0) {
    for (int s = 0; s < 3; ++s) out[s] = plain[s] / plain_w;
  } else {
    const int c = std::clamp(first + k - 1, 0, std::max(pl.count - 1, 0));
    out[0] = pl.count > 0 ? pl.x[c] : 0;
    out[1] = pl.count > 0 ? pl.y[c] : 0;
    out[2] = pl.count > 0 ? pl.z[c] : 0;
  }
  return 0;
}

// The block's further lines come from the program: the line source would hand
// the held line of the look-ahead (or of a paused run) back unchanged, and the
// block would never end. A reader plug-in delivers its own elements.
int read_continuation_line() {
  if (nc_reader_plugin_active()) return nc_read_next_line();
  return nc_read_program_line();
}

}  // namespace

double nc_nurbs_span_parameter(int span, int k, int m) {
  const double* t = nc_point_list.knot;
  if (k >= m) return t[span + 1];
  return t[span] + k * ((t[span + 1] - t[span]) / m);
}

int nc_alloc_nurbs() {
  NcPointList& pl = nc_point_list;
  if (pl.allocated) return 1;
  pl.x = new double[NC_NURBS_POINTS]();
  pl.y = new double[NC_NURBS_POINTS]();
  pl.z = new double[NC_NURBS_POINTS]();
  pl.weight = new double[NC_NURBS_POINTS]();
  pl.knot = new double[NC_NURBS_KNOTS]();
  pl.allocated = 1;
  return 1;
}

void nc_free_nurbs() {
  NcPointList& pl = nc_point_list;
  delete[] pl.x;
  delete[] pl.y;
  delete[] pl.z;
  delete[] pl.weight;
  delete[] pl.knot;
  pl = NcPointList();
}

int nc_parse_point_list_block(int pos, const char* text, char knot_letter) {
  NcPointList& pl = nc_point_list;
  nc_alloc_nurbs();
  nc_step_flags.axis_word_given = 1;
  pl.order = 4;
  pl.knot_letter = knot_letter;
  pl.count = 0;
  pl.knot_count = 0;
  std::fill(pl.knot, pl.knot + NC_NURBS_KNOTS, 0.0);

  double previous[3];
  std::memcpy(previous, nc_move.end_point, sizeof previous);
  // Line i gives control point i (while the lines hold point words) and knot i.
  // Lines beyond the arrays are still read, so that the program stays in step,
  // but their points and knots are dropped.
  int line_index = 0;
  int point_lines = -1;  // set by the first line without point words
  const char* line = text;
  int from = pos;
  for (;;) {
    PointLine words;
    read_point_line(from, line, knot_letter, line_index == 0, &words);
    if (point_lines < 0 && !words.any_point_word()) {
      point_lines = line_index;
      pl.knot_count = pl.count + pl.order;
    }
    if (point_lines < 0) {
      double p[3];
      take_point(words, previous, p);
      std::memcpy(previous, p, sizeof previous);
      if (pl.count < NC_NURBS_POINTS) {
        pl.x[pl.count] = p[0];
        pl.y[pl.count] = p[1];
        pl.z[pl.count] = p[2];
        pl.weight[pl.count] = words.weight;
        ++pl.count;
      }
    }
    if (words.knot_given) {
      // Knots of dropped point lines are dropped with them; the knots after the
      // points follow the kept ones.
      int at = -1;
      if (point_lines < 0) at = line_index < NC_NURBS_POINTS ? line_index : -1;
      else at = pl.count + (line_index - point_lines);
      if (at >= 0 && at < pl.knot_count && at < NC_NURBS_KNOTS) pl.knot[at] = words.knot;
    }
    ++line_index;
    if (point_lines >= 0 && line_index >= point_lines + pl.order) break;
    if (!read_continuation_line()) break;  // the input ends inside the block
    line = nc_block_state.block_text;
    from = 0;
  }
  if (point_lines < 0) pl.knot_count = pl.count + pl.order;  // the input ended among the points
  std::memcpy(nc_move.end_point, previous, sizeof previous);
  nc_block_state.motion = NC_POINT_LIST;
  return 1;
}

int nc_eval_bspline_basis(int order, int point_count, const double* knots, int span, double u, double* basis) {
  if (order < 1 || order > NC_NURBS_MAX_ORDER) return 0;
  for (int j = 0; j < order; ++j) basis[j] = 0;
  const int knot_count = point_count + order;
  if (!knots || span < order - 1 || span > knot_count - order - 1) return 0;
  double left[NC_NURBS_MAX_ORDER + 1] = {}, right[NC_NURBS_MAX_ORDER + 1] = {};
  basis[0] = 1.0;
  for (int d = 1; d < order; ++d) {
    left[d] = u - knots[span + 1 - d];
    right[d] = knots[span + d] - u;
    double saved = 0;
    for (int r = 0; r < d; ++r) {
      const double den = right[r + 1] + left[d - r];
      const double term = den != 0 ? basis[r] / den : 0;
      basis[r] = saved + right[r + 1] * term;
      saved = left[d - r] * term;
    }
    basis[d] = saved;
  }
  return 1;
}

int nc_eval_nurbs_point(int span, double u, double out[3]) {
  const NcPointList& pl = nc_point_list;
  double basis[NC_NURBS_MAX_ORDER];
  if (!pl.allocated || !nc_eval_bspline_basis(pl.order, pl.count, pl.knot, span, u, basis)) {
    out[0] = out[1] = out[2] = 0;
    if (pl.allocated && pl.count > 0) {
      out[0] = pl.x[pl.count - 1];
      out[1] = pl.y[pl.count - 1];
      out[2] = pl.z[pl.count - 1];
    }
    return 0;
  }
  return combine(span - pl.order + 1, pl.order, basis, out);
}

int nc_nurbs_span_used(int span) {
  const NcPointList& pl = nc_point_list;
  if (!pl.allocated || pl.count < pl.order) return 0;
  if (span < pl.order - 1 || span > pl.knot_count - pl.order - 1 || span + 1 >= NC_NURBS_KNOTS) return 0;
  return pl.knot[span] < pl.knot[span + 1] ? 1 : 0;
}

double nc_measure_nurbs_span(int span) {
  if (!nc_nurbs_span_used(span)) return 0;
  double prev[3], cur[3];
  nc_eval_nurbs_point(span, nc_point_list.knot[span], prev);
  double length = 0;
  for (int k = 1; k <= kSpanChords; ++k) {
    nc_eval_nurbs_point(span, nc_nurbs_span_parameter(span, k, kSpanChords), cur);
    const double dx = cur[0] - prev[0], dy = cur[1] - prev[1], dz = cur[2] - prev[2];
    length += std::sqrt(dx * dx + dy * dy + dz * dz);
    std::memcpy(prev, cur, sizeof prev);
  }
  return length;
}

double nc_measure_nurbs_length() {
  const NcPointList& pl = nc_point_list;
  double length = 0;
  for (int i = pl.order - 1; i <= pl.knot_count - pl.order - 1; ++i) length += nc_measure_nurbs_span(i);
  return length;
}

int nc_nurbs_span_steps(double span_length, double step) {
  if (!(step > 0) || !std::isfinite(step) || !std::isfinite(span_length) || !(span_length > 0)) return 1;
  const double m = std::trunc(span_length / step) + 1;
  return static_cast<int>(std::min(m, kMaxSpanSteps));
}

int nc_step_nurbs_curve(double move_step, int (*step)(void* context, int last), void* context) {
  const NcPointList& pl = nc_point_list;
  if (!pl.allocated) return 0;
  int last_span = -1;
  for (int i = pl.order - 1; i <= pl.knot_count - pl.order - 1; ++i)
    if (nc_nurbs_span_used(i)) last_span = i;
  for (int i = pl.order - 1; i <= last_span; ++i) {
    if (!nc_nurbs_span_used(i)) continue;
    const int m = nc_nurbs_span_steps(nc_measure_nurbs_span(i), move_step);
    for (int k = 1; k <= m; ++k) {
      double p[3];
      nc_eval_nurbs_point(i, nc_nurbs_span_parameter(i, k, m), p);
      std::memcpy(nc_move.start_point, nc_move.end_point, sizeof p);
      std::memcpy(nc_move.end_point, p, sizeof p);
      nc_transform_block();
      const int answer = step ? step(context, i == last_span && k == m) : 0;
      if (answer) return answer;
    }
  }
  return 0;
}
