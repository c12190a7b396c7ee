// plat_append_fixed writes every value exactly as "%.*f" does, including the
// ties, signs, huge values and the values that are not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/numbers.h"

namespace {

TEST(AppendFixed, SameTextAsPrintf) {
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, 0.0078125, 0.0234375, 2.5e-7, -2.5e-7, 1e-7,
                                123456789.123456789, 1e300, -1e300, 5e-324,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::nan("")};
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> wide(-1e6, 1e6);
  for (int i = 0; i < 20000; ++i) values.push_back(wide(rng));
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<float>(wide(rng) / 997));
  for (int precision : {0, 3, 6}) {
    for (double v : values) {
      std::string out = "x";
      plat_append_fixed(&out, v, precision);
      ASSERT_EQ(out, "x" + plat_format("%.*f", precision, v)) << v << " " << precision;
    }
  }
}

}  // namespace
