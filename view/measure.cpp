// Local radii of the measured points: through a node and its two neighbours
// along one axis, and through the last three picked points.
#include <cmath>

#include "view/view.h"

double view_neighbour_radius(double a, double b, double p) {
  // The circle through (-p, a), (0, 0) and (p, b), centre (xc, zc).
  if (a + b == 0 || p == 0) return VIEW_PLANE_RADIUS;
  const double zc = (b * b + a * a + 2 * p * p) / (2 * (a + b));
  const double xc = (2 * a * zc - a * a - p * p) / (2 * p);
  const double r = std::trunc(std::sqrt(xc * xc + zc * zc) * 10 + 0.5) * 0.1;
  if (!std::isfinite(r)) return VIEW_PLANE_RADIUS;
  return zc < 0 ? -r : r;
}

double view_compute_radius_3pt(const float p1[3], const float p2[3], const double p3[3]) {
  double d1[3], d2[3], m1[3], m2[3];
  for (int k = 0; k < 3; ++k) {
    d1[k] = static_cast<double>(p2[k]) - p1[k];
    d2[k] = p3[k] - p2[k];
    m1[k] = (static_cast<double>(p1[k]) + p2[k]) / 2;
    m2[k] = (p2[k] + p3[k]) / 2;
  }
  auto cross = [](const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
  };
  double n[3], b1[3], b2[3];
  cross(d1, d2, n);
  cross(d1, n, b1);  // perpendicular bisector directions in the plane of the points
  cross(d2, n, b2);
  // m1 + t b1 = m2 + s b2, solved in the first coordinate plane whose
  // determinant is not negligible.
  const int planes[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  for (const auto& pl : planes) {
    const int u = pl[0], v = pl[1];
    const double det = b1[u] * -b2[v] - b1[v] * -b2[u];
    if (std::fabs(det) <= 0.001) continue;
    const double ru = m2[u] - m1[u], rv = m2[v] - m1[v];
    const double t = (ru * -b2[v] - rv * -b2[u]) / det;
    double s = 0;
    for (int k = 0; k < 3; ++k) {
      const double c = m1[k] + t * b1[k] - p3[k];
      s += c * c;
    }
    const double r = std::sqrt(s);
    return std::isfinite(r) ? r : VIEW_LINE_RADIUS;
  }
  return VIEW_LINE_RADIUS;
}
