// The tool form of the plug-in entries: codes and pairs read into a tool
// record, a record written back in that form, and the values derived from a
// record by its kind.
#include <gtest/gtest.h>

#include <cmath>

#include "config/tooltable.h"
#include "nc/plugin_tool.h"

namespace {

// A row gives the inputs from code to l, then the expected record. corner_e and corner_f are
// compared for code 7 alone, so the zeros there in other rows check nothing.
struct ImportCase {
  const char* what;
  int code;
  float d, corner0, corner1, bottom1, side0, side1, extra0, extra1, l;
  int kind;
  float corner_e, corner_f, tip_flat, upper, effective;
  float t_throw[3];
};

TEST(PluginToolForm, ImportByCode) {
  // For code 7 the corner is weighed against half the diameter. With diameter 10, a corner of 2
  // gives corner_e 5 - 2 = 3 and corner_f 2, while a corner of 5 makes a ball, whose length of 1
  // is expected to come out as 5.
  const ImportCase cases[] = {
      {"T-Throw without corner is flat", 7, 10, 0, 11, 0, 0, 0, 12, 13, 20, TOOL_FLAT, 5, 0, 0, 0, 20, {11, 12, 13}},
      {"T-Throw with a small corner is bull-nose", 7, 10, 2, 11, 0, 0, 0, 12, 13, 20, TOOL_BULL, 3, 2, 0, 0, 20,
       {11, 12, 13}},
      {"T-Throw with a half-diameter corner is a ball", 7, 10, 5, 0, 0, 0, 0, 0, 0, 1, TOOL_BALL, 0, 5, 0, 0, 5,
       {0, 0, 0}},
      {"1100 general with tip flat and taper extent", 1100, 10, 1, 0, 4, 10, 14, 0, 0, 30, TOOL_GENERAL, 0, 0, 4, 14,
       30, {0, 0, 0}},
      {"1000 general with tip flat", 1000, 10, 1, 0, 4, 10, 14, 0, 0, 30, TOOL_GENERAL, 0, 0, 4, 0, 30, {0, 0, 0}},
      {"104 taper ball with taper extent", 104, 0, 2, 0, 0, 5, 9, 0, 0, 30, TOOL_TAPERBALL, 0, 0, 0, 9, 30, {0, 0, 0}},
      {"plain flat", 2, 8, 0, 0, 0, 0, 3, 0.5f, 0, 30, TOOL_FLAT, 0, 0, 0, 0, 30, {0, 0, 0}},
  };
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRecord r;
    // kind carries the plug-in code into the import, which overwrites it with the record's own
    // kind. Code, diameter and length must therefore be set before the call.
    r.kind = c.code;
    r.diameter = c.d;
    r.effective_length = c.l;
    // The second bottom value is the tip flat of codes 1000 and 1100. The second side value is the
    // upper diameter for 104 and 1100 but not for 1000, where 14 goes in and 0 is expected.
    float corner[2] = {c.corner0, c.corner1}, bottom[2] = {0, c.bottom1}, side[2] = {c.side0, c.side1},
          extra[2] = {c.extra0, c.extra1};
    cut_import_plugin_tool(&r, corner, bottom, side, extra);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_FLOAT_EQ(r.tip_flat_diameter, c.tip_flat);
    EXPECT_FLOAT_EQ(r.upper_diameter, c.upper);
    EXPECT_FLOAT_EQ(r.effective_length, c.effective);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(r.t_throw[i], c.t_throw[i]);
    if (c.code == 7) {
      EXPECT_FLOAT_EQ(r.corner_e, c.corner_e);
      EXPECT_FLOAT_EQ(r.corner_f, c.corner_f);
      // The first extra value is a throw here, 12 in two rows, and must not end up as a tip width.
      EXPECT_FLOAT_EQ(r.tip_width, 0);
    } else if (c.code == 2) {
      // The literal matches extra0 of the single code 2 row; another such row would need the same
      // value.
      EXPECT_FLOAT_EQ(r.tip_width, 0.5f);
      EXPECT_FLOAT_EQ(r.upper_diameter, 0);  // the taper extent is read only for codes of 100 and above
    }
  }
}

TEST(PluginToolForm, ExportReversesImport) {
  ToolRecord r;
  r.kind = TOOL_TAPERBALL;
  r.corner_radius = 2;
  r.side_angle = 5;
  r.upper_diameter = 9;
  int32_t code = 0;
  float corner[2] = {}, side[2] = {}, extra[2] = {};
  cut_export_plugin_tool(r, &code, corner, side, extra);
  EXPECT_EQ(code, 104);
  EXPECT_FLOAT_EQ(corner[0], 2);
  EXPECT_FLOAT_EQ(side[0], 5);

  ToolLengthRecord l;
  l.kind = TOOL_LENGTH3;
  l.shank_diameter = 6;
  l.a_angle = 2;
  l.b_angle = 3;
  float triple[3] = {};
  cut_export_plugin_length(l, triple);
  EXPECT_FLOAT_EQ(triple[0], 6);
  EXPECT_FLOAT_EQ(triple[2], 3);
  ToolLengthRecord back;
  // The triple still holds the angles exported above, so a zero angle below shows that the kind
  // decides.
  back.kind = TOOL_LENGTH2;  // angles only for LENGTH3
  cut_import_plugin_length(&back, triple);
  EXPECT_FLOAT_EQ(back.shank_diameter, 6);
  EXPECT_FLOAT_EQ(back.a_angle, 0);
}

TEST(PluginToolForm, DerivedDimensions) {
  ToolRecord ball;
  ball.kind = TOOL_BALL;
  ball.diameter = 6;
  cut_derive_tool_dimensions(&ball);
  EXPECT_FLOAT_EQ(ball.corner_radius, 3);
  EXPECT_FLOAT_EQ(ball.corner_f, 3);

  ToolRecord taper;
  taper.kind = TOOL_TAPERBALL;
  taper.corner_radius = 2;
  taper.side_angle = 5;
  // Set to a nonzero value so that the zero expected below proves the derivation clears it.
  taper.bottom_angle = 7;
  cut_derive_tool_dimensions(&taper);
  double s = 5 * M_PI / 180;
  // The diameter where the side, tangent to the ball, meets the tip plane: about 3.665 for radius
  // 2 and 5 degrees.
  EXPECT_NEAR(taper.diameter, 2 * 2 * (1 - std::sin(s)) / std::cos(s), 1e-5);
  EXPECT_FLOAT_EQ(taper.bottom_angle, 0);

  ToolRecord radius;
  radius.kind = TOOL_RADIUS;
  radius.diameter = 20;
  radius.corner_radius = 5;
  radius.corner_f = 2;
  cut_derive_tool_dimensions(&radius);
  // The 9 is (5 - 2) squared, from corner_radius and corner_f, and 10 is half the diameter, which
  // leaves 1.
  EXPECT_NEAR(radius.corner_e, 10 - 5 - 4, 1e-5);  // s = sqrt(25 - 9) = 4
}

}  // namespace
