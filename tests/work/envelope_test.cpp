// The current tool's envelope: heights above the tip at chosen radii for each
// tool kind, neck, holder and attachment zones, and the selection rules.
#include <cfloat>
#include <functional>

#include "tests/work/work_test_util.h"
#include "work/envelope_eval.h"

namespace {

// One sample of the profile: at distance r from the tool's axis the envelope should stand z above
// the tip.
struct Probe {
  double r, z;
};

// setup gets references to the table's own records, already reset by the loop below, so it writes
// only the fields that make its case. The probes are radii worked out by hand from those fields.
struct KindCase {
  const char* name;
  std::function<void(ToolRecord&, ToolLengthRecord&, ArborRecord&)> setup;
  std::vector<Probe> probes;
};

}  // namespace

// Each case fills the records of pocket 3, selects that pocket so that the envelope is derived
// from them, and then probes the result twice: as a height above the tip, and as an absolute
// height with the tip at 7. The second call takes the squared radius and the corner centre's
// height shifted by the same 7, so both answers must differ by exactly that offset.
TEST_F(WorkTest, EnvelopeOfEachToolKind) {
  work_grid.pitch = 0.1;
  define_settings.length_type = 3;  // check radii equal the radii: the holder steps start at the neck
  // Height of a corner arc of radius 1 centred at radius 4, taken at r = 4.5: the point is 0.5 out
  // from the centre, so z = 1 - sqrt(1 - 0.25), about 0.134.
  const double bull_z45 = 1 - std::sqrt(1 - 0.25);
  const std::vector<KindCase> cases = {
      {"flat D10",
       [](ToolRecord& t, ToolLengthRecord&, ArborRecord&) { t.kind = TOOL_FLAT, t.diameter = 10; },
       {{0, 0}, {3, 0}, {5, 0}}},
      {"ball D10",
       [](ToolRecord& t, ToolLengthRecord&, ArborRecord&) {
         // With radius 5 the height is 5 - sqrt(25 - r * r): r = 3 gives 5 - 4 = 1, r = 4 gives 5
         // - 3 = 2, and the edge at r = 5 gives the full 5.
         t.kind = TOOL_BALL, t.diameter = 10, t.corner_radius = 5, t.corner_f = 5;
       },
       {{0, 0}, {3, 1}, {4, 2}, {5, 5}}},
      {"bull D10 c1",
       [](ToolRecord& t, ToolLengthRecord&, ArborRecord&) {
         // The flat ends at 5 - 1 = 4, which is also the radius of the corner's centre. From there
         // the arc climbs to its own radius, 1, at the edge.
         t.kind = TOOL_BULL, t.diameter = 10, t.corner_radius = 1, t.corner_e = 4, t.corner_f = 1;
       },
       {{0, 0}, {4, 0}, {4.5, bull_z45}, {5, 1}}},
      {"corner within 0.001 of the radius is a ball",
       [](ToolRecord& t, ToolLengthRecord&, ArborRecord&) {
         // The corner is 0.0005 short of the radius 5. The expected height has the arc centred on
         // the axis; a bull nose with its centre at 0.0005 would differ by nearly 0.0004 at r = 3,
         // far more than the tolerance, so the probe tells the two shapes apart.
         t.kind = TOOL_BULL, t.diameter = 10, t.corner_radius = 4.9995f, t.corner_f = 4.9995f;
       },
       {{0, 0}, {3, 4.9995 - std::sqrt(4.9995 * 4.9995 - 9)}}},
      {"taper ball c2 S45",
       [](ToolRecord& t, ToolLengthRecord&, ArborRecord&) {
         // D = 2c(1 - sin S)/cos S; the flank has slope 1 and touches the ball at c cos S.
         t.kind = TOOL_TAPERBALL, t.corner_radius = 2, t.side_angle = 45, t.effective_length = 20;
         // This comes to about 1.657. The ball meets the flank at r = 1.414, z = 0.586, and the
         // flank's line r - 0.828 gives the same height there; at r = 3 it gives 2.172.
         t.diameter = static_cast<float>(4 * (1 - std::sin(M_PI / 4)) / std::cos(M_PI / 4));
       },
       {{0, 0},
        {1, 2 - std::sqrt(3)},
        {2 * std::cos(M_PI / 4), 2 - 2 * std::sin(M_PI / 4)},
        {3, 3 - 2 * (1 - std::sin(M_PI / 4)) / std::cos(M_PI / 4)}}},
      {"cone A30 with tip flat J2",
       [](ToolRecord& t, ToolLengthRecord&, ArborRecord&) {
         // The flat tip reaches r = 1, half of its diameter 2, and the cone rises from there by
         // tan 30 per unit of radius: 2 tan 30 at r = 3 and 4 tan 30 at r = 5.
         t.kind = TOOL_GENERAL, t.diameter = 10, t.bottom_angle = 30, t.tip_flat_diameter = 2;
       },
       {{0.5, 0}, {1, 0}, {3, 2 * std::tan(M_PI / 6)}, {5, 4 * std::tan(M_PI / 6)}}},
      {"vertical D10 W2",
       [](ToolRecord& t, ToolLengthRecord&, ArborRecord&) { t.kind = TOOL_VERTICAL, t.diameter = 10, t.tip_width = 2; },
       {{0, 0}, {4.5, 0}}},
      {"ball D4 with LENGTH2 neck",
       [](ToolRecord& t, ToolLengthRecord& l, ArborRecord&) {
         // At the edge radius 2 the height is still the ball's own, 2. Just outside it the neck
         // takes over.
         t.kind = TOOL_BALL, t.diameter = 4, t.corner_radius = 2, t.corner_f = 2;
         // The neck starts at height 10 and widens from radius 2 to the shank's 4 over a length of
         // 5, a slope of 2.5: r = 3 gives 12.5 and r = 4 gives 15.
         l.kind = TOOL_LENGTH2, l.stick_out = 40, l.neck_length = 10, l.taper_length = 5, l.shank_diameter = 8;
       },
       {{2, 2}, {3, 10 + 1 * 2.5}, {4, 15}}},
      {"ball D4 with LENGTH3 a=30 b=45",
       [](ToolRecord& t, ToolLengthRecord& l, ArborRecord&) {
         t.kind = TOOL_BALL, t.diameter = 4, t.corner_radius = 2, t.corner_f = 2;
         // Two cones follow each other. The first starts at height 10 and rises 1 / tan 30 per
         // unit of radius, so r = 2.5 gives about 10.866. After its length of 3 it has reached
         // radius 3.732 and height 13; the second, at 45 degrees, adds 5 - 3.732 and ends near
         // 14.268.
         l.kind = TOOL_LENGTH3, l.stick_out = 40, l.neck_length = 10, l.taper_length = 3, l.a_angle = 30,
         l.b_angle = 45, l.shank_diameter = 10;
       },
       // taper_radius = 2 + 3 / (1 / tan 30) = 2 + 3 tan 30
       {{2.5, 10 + 0.5 / std::tan(M_PI / 6)}, {5, 10 + 3 + (5 - (2 + 3 * std::tan(M_PI / 6))) * 1.0}}},
      {"flat D10 with ARBOR holder",
       [](ToolRecord& t, ToolLengthRecord& l, ArborRecord& a) {
         t.kind = TOOL_FLAT, t.diameter = 10;
         l.kind = TOOL_LENGTH1, l.stick_out = 40;
         a.defined = 1, a.kind = ARBOR_KIND_PLAIN, a.count = 2;
         // Plain steps are flat rings: radius 10 starts at the stick-out, 40, and radius 20 starts
         // 30 higher, at 70. A radius equal to a step's own still belongs to that step, which the
         // probes at 10 and 20 check.
         a.diameter[0] = 20, a.length[0] = 30, a.diameter[1] = 40, a.length[1] = 50;
       },
       {{5, 0}, {8, 40}, {10, 40}, {15, 70}, {20, 70}}},
      {"flat D10 with ARBOR2 holder",
       [](ToolRecord& t, ToolLengthRecord& l, ArborRecord& a) {
         t.kind = TOOL_FLAT, t.diameter = 10;
         l.kind = TOOL_LENGTH1, l.stick_out = 40;
         a.defined = 1, a.kind = ARBOR_KIND_GAPS, a.count = 2;
         // Here each length is climbed across the gap between neighbouring radii. From (5, 40) to
         // (10, 70), r = 6 gives 40 + 30 / 5 = 46 and r = 7.5 gives 55; from (10, 70) to (20,
         // 120), r = 15 gives 95.
         a.diameter[0] = 20, a.length[0] = 30, a.diameter[1] = 40, a.length[1] = 50;
       },
       {{6, 46}, {7.5, 55}, {15, 95}}},
      {"flat D10 with ARBOR3 holder",
       [](ToolRecord& t, ToolLengthRecord& l, ArborRecord& a) {
         t.kind = TOOL_FLAT, t.diameter = 10;
         l.kind = TOOL_LENGTH1, l.stick_out = 40;
         a.defined = 1, a.kind = ARBOR_KIND_TAPERED, a.count = 2;
         // The first section is tapered: its 30 is climbed from radius 10 to 20, so r = 15 gives
         // 55. The second has no taper, so beyond radius 20 the height is already 40 + 30 + 50 =
         // 120. It needs a diameter past the count of 2 for the radius that follows it, 25.
         a.diameter[0] = 20, a.length[0] = 30, a.taper[0] = 1, a.diameter[1] = 40, a.length[1] = 50,
         a.diameter[2] = 50;
       },
       {{8, 40}, {15, 55}, {22, 120}}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share pocket 3, so the tool, length and arbor records are put back to plain values
    // before each setup; otherwise the neck or holder of one case would carry over into the next.
    ToolRecord& t = put_tool(3, TOOL_FLAT, 10);
    t.effective_length = 30;
    tool_table.length[3] = ToolLengthRecord{};
    tool_table.arbor[3] = ArborRecord{};
    c.setup(t, tool_table.length[3], tool_table.arbor[3]);
    select(3);
    for (const Probe& p : c.probes) {
      SCOPED_TRACE(p.r);
      // Records hold floats: the inputs carry single-precision rounding.
      EXPECT_NEAR(cut_envelope_height(p.r), p.z, 1e-6);
      // The kernels' absolute evaluation agrees with the profile.
      EXPECT_NEAR(cut_eval_envelope_sq(7.0, 7.0 + tool_envelope.corner_centre_z, p.r * p.r), 7.0 + p.z, 1e-6);
    }
  }
}

// Checks the derived fields themselves rather than heights, because different fields could still
// give the same profile at a few radii. A flat tool has no corner, so the tip's end, the corner's
// end and the edge all fall at radius 5 and the corner centre stays at height 0.
TEST_F(WorkTest, EnvelopeFieldsOfTheClassicShapes) {
  put_tool(1, TOOL_FLAT, 10);
  select(1);
  EXPECT_DOUBLE_EQ(tool_envelope.tip_end, 5);
  EXPECT_DOUBLE_EQ(tool_envelope.corner_end, 5);
  EXPECT_DOUBLE_EQ(tool_envelope.edge_radius, 5);
  EXPECT_DOUBLE_EQ(tool_envelope.corner_centre_z, 0);
  put_tool(2, TOOL_BULL, 10, 1);
  select(2);
  EXPECT_DOUBLE_EQ(tool_envelope.tip_end, 4);
  EXPECT_DOUBLE_EQ(tool_envelope.corner_centre_radius, 4);
  EXPECT_DOUBLE_EQ(tool_envelope.corner_centre_z, 1);
  put_tool(3, TOOL_BALL, 10);
  select(3);
  // A ball is the limit of a bull nose: no flat is left, and the corner's centre sits on the axis
  // at the height of the ball's radius.
  EXPECT_DOUBLE_EQ(tool_envelope.tip_end, 0);
  EXPECT_DOUBLE_EQ(tool_envelope.corner_centre_radius, 0);
  EXPECT_DOUBLE_EQ(tool_envelope.corner_centre_z, 5);
  ToolRecord& v = put_tool(4, TOOL_VERTICAL, 10);
  v.tip_width = 2;
  select(4);
  EXPECT_DOUBLE_EQ(tool_envelope.vertical_r2, 9);  // inner radius R - W = 3
  EXPECT_DOUBLE_EQ(cut_tan_deg(45), 1.0);
}

// With both angles 0 a slope of 1 / tan(angle) would be infinite. The slope is held at DBL_MAX
// instead, and the taper gains no width, so its radius stays the edge radius.
TEST_F(WorkTest, ZeroNeckAndTaperAnglesStayFinite) {
  put_tool(5, TOOL_BALL, 4);
  ToolLengthRecord& l = tool_table.length[5];
  l.kind = TOOL_LENGTH3A;
  l.stick_out = 40, l.neck_length = 10, l.taper_length = 3, l.a_angle = 0, l.b_angle = 0, l.shank_diameter = 10;
  select(5);
  EXPECT_EQ(tool_envelope.taper_slope, DBL_MAX);
  EXPECT_DOUBLE_EQ(tool_envelope.taper_radius, tool_envelope.edge_radius);
  EXPECT_TRUE(std::isfinite(tool_envelope.neck_slope));
  EXPECT_TRUE(std::isfinite(tool_envelope.neck_base_z));
  EXPECT_TRUE(std::isfinite(current_tool.tool.effective_length));
  // The edge, a hair outside it, the middle of the neck and the shank's radius 5. A slope of
  // DBL_MAX times a radius difference of 3 would overflow, so the heights are checked as well as
  // the fields.
  for (double r : {2.0, 2.0001, 3.0, 5.0}) {
    SCOPED_TRACE(r);
    double z = cut_envelope_height(r);
    EXPECT_TRUE(std::isfinite(z));
  }
}

TEST_F(WorkTest, OvalProfileMeetsItsCornerSmoothly) {
  // OVALR D10 with semi-axes a = 6, b = 3 and a corner of 1: the bottom ellipse
  // hands over to the corner arc at tip_end with equal height and slope.
  ToolRecord& t = put_tool(6, TOOL_OVAL, 10, 1);
  t.corner_e = 6;
  t.corner_f = 3;
  select(6);
  const ToolEnvelope& e = tool_envelope;
  // The corner of radius 1 ends at the edge, 5, so a full quarter arc would start at 4. The
  // ellipse already slopes where they meet, so the contact must lie further out. The samples below
  // are taken around this point, hence the assertion.
  ASSERT_GT(e.tip_end, 4.0);
  ASSERT_LT(e.tip_end, 5.0);
  const double h = 1e-6;
  double below = cut_envelope_height(e.tip_end - h), above = cut_envelope_height(e.tip_end + h);
  EXPECT_NEAR(below, above, 1e-5);
  // Each slope uses two samples from its own side, h apart, so neither difference straddles the
  // joint and a kink would show.
  double slope_below = (cut_envelope_height(e.tip_end - h) - cut_envelope_height(e.tip_end - 2 * h)) / h;
  double slope_above = (cut_envelope_height(e.tip_end + 2 * h) - cut_envelope_height(e.tip_end + h)) / h;
  EXPECT_NEAR(slope_below, slope_above, 1e-3);
  EXPECT_NEAR(cut_envelope_height(0), 0, 1e-12);
  // Circular oval (a = b): the quadratic branch.
  EXPECT_EQ(cut_solve_oval_profile(0, 0, 1, 10), 0);
}

// Walks up the stack from stick-out to attachment. The holder starts at 40, its second step at 40
// + 30 = 70, and its top is at 70 + 50 = 120. The box levels continue from there: 120 + 50 = 170,
// then 170 + 120 = 290.
TEST_F(WorkTest, HolderStepsAndAttachmentBox) {
  ToolRecord& t = put_tool(7, TOOL_FLAT, 10);
  t.effective_length = 30;
  ToolLengthRecord& l = tool_table.length[7];
  l.kind = TOOL_LENGTH2, l.stick_out = 40, l.neck_length = 30, l.taper_length = 2, l.shank_diameter = 12;
  ArborRecord& a = tool_table.arbor[7];
  a.defined = 1, a.kind = ARBOR_KIND_PLAIN, a.count = 2;
  a.diameter[0] = 20, a.length[0] = 30, a.diameter[1] = 40, a.length[1] = 50;
  machine_def.attachment_count = 1;
  // The attachment is found in two steps: the initial attachment is slot 1, counted from 1, and
  // the slot holds the record's number, 3.
  machine_def.attachment_number[1] = 3;
  machine_def.initial_attachment = 1;
  AttachmentRecord& at = machine_def.attachment[3];
  at.square = 1, at.count = 2, at.size[0] = 100, at.height[0] = 50, at.size[1] = 80, at.height[1] = 120;
  run_state.arbor_check = 3;
  work_grid.pitch = 0.1;
  select(7);
  const HolderSteps& h = holder_steps;
  EXPECT_DOUBLE_EQ(h.step_z[0], 40);
  EXPECT_DOUBLE_EQ(h.step_z[1], 70);
  EXPECT_DOUBLE_EQ(h.holder_top, 120);
  EXPECT_DOUBLE_EQ(h.holder_radius, 20);
  EXPECT_EQ(h.box_on, 1);
  // Entry 0 is the holder's radius, and the levels follow from index 1 with half their sizes, 50
  // and 40. The outer half is that of the last level, 40, not the widest.
  EXPECT_DOUBLE_EQ(h.box_half[0], 20);
  EXPECT_DOUBLE_EQ(h.box_half[1], 50);
  EXPECT_DOUBLE_EQ(h.box_half[2], 40);
  EXPECT_DOUBLE_EQ(h.box_z[1], 170);
  EXPECT_DOUBLE_EQ(h.box_z[2], 290);
  EXPECT_DOUBLE_EQ(h.box_outer_half, 40);
  // The neck check radius replaces the first step radius.
  EXPECT_DOUBLE_EQ(h.step_radius[0], tool_envelope.neck_check_radius);
  EXPECT_GT(tool_envelope.neck_check_radius, 6.0);
  // Without a length record the attachment takes no part.
  l.kind = TOOL_LENGTH_NONE;
  // The box is derived during selection, so a changed record or setting takes effect only after
  // the pocket is selected again.
  select(7);
  EXPECT_EQ(holder_steps.box_on, 0);
  // Arbor check mode 0: no box either.
  l.kind = TOOL_LENGTH2;
  run_state.arbor_check = 0;
  select(7);
  EXPECT_EQ(holder_steps.box_on, 0);
}

// The shown attachment halves of every level come through the holder
// derivation whole (the copy spans exactly the array; the clang fuzz build
// with UBSan checks that no pointer beyond it is formed).
TEST_F(WorkTest, ShownAttachmentHalvesOfEveryLevelSurvive) {
  put_tool(4, TOOL_BALL, 6);
  tool_table.length[4].kind = TOOL_LENGTH1;
  machine_def.attachment_count = 1;
  machine_def.attachment_number[1] = 2;
  machine_def.initial_attachment = 1;
  AttachmentRecord& at = machine_def.attachment[2];
  at.square = 1;
  at.count = MTL_ATTACHMENT_LEVELS;
  // A different size at each level, so a dropped or shifted entry gives a wrong half: 10, 20, 30
  // become 5, 10, 15.
  for (int i = 0; i < MTL_ATTACHMENT_LEVELS; ++i) at.size[i] = 10.0f * (i + 1);
  select(4);
  for (int i = 0; i < MTL_ATTACHMENT_LEVELS; ++i) EXPECT_DOUBLE_EQ(holder_steps.box_half_shown[i], 5.0 * (i + 1)) << i;
}

TEST_F(WorkTest, ArborClearanceWidensShankHolderAndAttachment) {
  put_tool(8, TOOL_FLAT, 10);
  ToolLengthRecord& l = tool_table.length[8];
  l.kind = TOOL_LENGTH2, l.stick_out = 40, l.neck_length = 30, l.taper_length = 2, l.shank_diameter = 12;
  ArborRecord& a = tool_table.arbor[8];
  a.defined = 1, a.count = 1, a.diameter[0] = 20, a.length[0] = 30;
  machine_def.attachment_count = 1;
  machine_def.attachment_number[1] = 0;
  machine_def.initial_attachment = 1;
  machine_def.attachment[0].square = 1, machine_def.attachment[0].count = 1, machine_def.attachment[0].size[0] = 100;
  define_settings.arbor_clearance_mode = 2;
  // The clearance counts per side, so diameters and sizes grow by 3: 12 to 15, 20 to 23 and 100 to
  // 103. The widening goes into the current tool's copies.
  define_settings.arbor_clearance = 1.5;
  work_grid.pitch = 0.5;
  select(8);
  EXPECT_FLOAT_EQ(current_tool.length.shank_diameter, 15);
  EXPECT_FLOAT_EQ(current_tool.arbor.diameter[0], 23);
  EXPECT_FLOAT_EQ(current_tool.attachment.size[0], 103);
  EXPECT_DOUBLE_EQ(holder_steps.box_half_shown[0], 50) << "the figure shows the unwidened size";
  // The table itself is untouched.
  EXPECT_FLOAT_EQ(tool_table.length[8].shank_diameter, 12);
}

TEST_F(WorkTest, ClearanceRadii) {
  put_tool(9, TOOL_FLAT, 10);
  work_grid.pitch = 0.1;
  define_settings.tool_clearance_mode = 1;
  select(9);
  // Mode 1 derives the clearance from the pitch: one pitch outward and half a pitch sideways,
  // sqrt(5.1 * 5.1 + 0.05 * 0.05), about 5.10025, less the radius 5.
  EXPECT_NEAR(tool_envelope.tool_clearance, std::sqrt(5.1 * 5.1 + 0.0025) - 5, 1e-12);
  EXPECT_NEAR(tool_envelope.contact_radius, std::sqrt(5.1 * 5.1 + 0.0025), 1e-12);
  define_settings.tool_clearance_mode = 2;
  define_settings.tool_clearance = 0.3;
  cut_compute_clearance_radii();
  EXPECT_DOUBLE_EQ(tool_envelope.contact_radius, 5.3);
  // The fast engine sets the clearance to 0 even though mode 2 still asks for 0.3.
  run_state.fast_engine = 1;
  cut_compute_clearance_radii();
  EXPECT_DOUBLE_EQ(tool_envelope.tool_clearance, 0);
}

// Each block builds on the state the previous one left: the ball from pocket 0 must survive the
// undefined pocket and the numbers outside the table, until pocket 2 replaces it.
TEST_F(WorkTest, SelectionRules) {
  ToolRecord& t = put_tool(0, TOOL_BALL, 6);
  t.name = std::string("Temp");
  tool_table.shift[0] = -0.0123f;
  tool_table.pen[0] = -1;
  current_tool.pen = 4;
  select(0);
  EXPECT_EQ(current_tool.length_offset, 0.0f) << "the marker means no shift";
  EXPECT_EQ(current_tool.pen, 4) << "PEN[0] = -1 keeps the previous pen";
  // The pen's bits are its number doubled: 4 gives 8 here, and 3 gives 6 further down.
  EXPECT_EQ(current_tool.pen_bits, 8);
  // The current tool owns its name.
  tool_table.tool[0].name = std::string("changed");
  EXPECT_EQ(*current_tool.tool.name, "Temp");
  // An undefined pocket changes nothing at all.
  tool_table.tool[5] = ToolRecord{};
  // A default record with a kind and a diameter still counts as undefined, so neither value may
  // reach the current tool.
  tool_table.tool[5].kind = TOOL_FLAT;
  tool_table.tool[5].diameter = 99;
  double edge = tool_envelope.edge_radius;
  select(5);
  EXPECT_EQ(current_tool.tool.kind, TOOL_BALL);
  EXPECT_DOUBLE_EQ(tool_envelope.edge_radius, edge);
  // Numbers outside the table are ignored.
  cut_select_tool(-1, 0, 0);
  cut_select_tool(100000, 0, 0);
  EXPECT_EQ(current_tool.tool.kind, TOOL_BALL);
  // A pocket above 0 clears the temporary flag and uses its pen and shift.
  put_tool(2, TOOL_FLAT, 4);
  tool_table.shift[2] = 1.5f;
  tool_table.pen[2] = 3;
  current_tool.temporary = 1;
  select(2);
  EXPECT_EQ(current_tool.temporary, 0);
  EXPECT_EQ(current_tool.length_offset, 1.5f);
  EXPECT_EQ(current_tool.pen_bits, 6);
}

// The search ignores case and compares whole names over the given length: ENDMILL finds pocket 3
// and not endmill6, which merely begins with it, and ENDMIL finds nothing. The answer 0 stands for
// no match, also for a null name with a length.
TEST_F(WorkTest, FindToolByName) {
  put_tool(3, TOOL_FLAT, 4).name = std::string("EndMill");
  put_tool(4, TOOL_FLAT, 4).name = std::string("endmill6");
  EXPECT_EQ(cut_find_tool_by_name("ENDMILL", 7), 3);
  EXPECT_EQ(cut_find_tool_by_name("ENDMILL6", 8), 4);
  EXPECT_EQ(cut_find_tool_by_name("ENDMIL", 6), 0);
  EXPECT_EQ(cut_find_tool_by_name(nullptr, 3), 0);
}
