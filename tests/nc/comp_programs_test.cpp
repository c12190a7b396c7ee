// Compensated whole programs: the bundled profile sample and a third-party
// program whose compensated end points are known.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>

#include "config/scan.h"
#include "tests/nc/comp_test_util.h"
#include "nc/controller_apply.h"

namespace {

TEST(CompPrograms, ProfileSampleTracesWithoutAlarm) {
  for (int pre_read : {-1, 0}) {
    SCOPED_TRACE(pre_read);
    TempDir dir;
    ScopedCwd cwd(dir.path());
    nc_test_reset();
    definition_files.ctl.path = std::string(MILVEX_SOURCE_DIR) + "/samples/hanuc.ctl";
    nc_read_controller();
    if (pre_read == 0) cutter_comp.lookahead_blocks = 0;
    ASSERT_NE(0, cutter_comp.check_enabled);
    std::string text = read_text(std::string(MILVEX_SOURCE_DIR) + "/samples/profile_comp.nc");
    auto moves = comp_run(text, dir);
    nc_close_alarm_list();
    EXPECT_EQ(0, nc_alarm.code);
    EXPECT_FALSE(std::filesystem::exists(dir / "alarm.txt"));
    EXPECT_GT(moves.size(), 25u);
    EXPECT_EQ(COMP_OFF, cutter_comp.state);
    // The island's outer corners are closed by G39 arcs.
    int corner_arcs = 0;
    for (const CompMove& m : moves)
      if (m.generated && m.motion == NC_ARC_CW) ++corner_arcs;
    EXPECT_EQ(2, corner_arcs);
  }
  nc_test_reset();
}

// The third-party program is in inches with bare integers meaning units and a
// tool table giving diameters: read here with decimal points as written and the
// 1.0 diameter of its tool 4 as the D0 radius, in capitals; its G20 and tool change do not
// move anything. Only its compensated half is compared.
TEST(CompPrograms, LineArcEntryMatchesTheReferenceEndPoints) {
  std::string base = testdata_dir();
  if (base.empty()) GTEST_SKIP() << "third-party test data absent";
  std::string program = read_text(base + "nc/ccomp-mill-line-arc-entry.ngc");
  std::string expected = read_text(base + "nc/ccomp-mill-line-arc-entry.expected");
  if (program.empty() || expected.empty()) GTEST_SKIP() << "program or reference missing";
  std::vector<std::pair<double, double>> want;
  std::istringstream in(expected);
  std::string line;
  bool compensated = false;
  while (std::getline(in, line)) {
    if (line.find("with compensation") != std::string::npos) compensated = true;
    if (!compensated) continue;
    size_t p = line.find("STRAIGHT_FEED(");
    if (p == std::string::npos) p = line.find("ARC_FEED(");
    if (p == std::string::npos) continue;
    double x = 0, y = 0;
    if (std::sscanf(line.c_str() + line.find('(', p) + 1, "%lf, %lf", &x, &y) == 2) want.emplace_back(x, y);
  }
  // Our dialect reads its words in capitals.
  for (char& ch : program) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  int first_line = 0, n = 0;
  std::istringstream pin(program);
  while (std::getline(pin, line)) {
    ++n;
    if (line.find("(WITH COMPENSATION)") != std::string::npos) first_line = n;
  }
  for (int pre_read : {0, 3}) {
    SCOPED_TRACE(pre_read);
    TempDir dir;
    comp_test_reset(pre_read);
    comp_set_d(0, 0.5f);
    auto moves = comp_run(program, dir);
    std::vector<std::pair<double, double>> got;
    for (const CompMove& m : moves)
      if (m.line > first_line && m.motion != NC_RAPID) got.emplace_back(m.end[0], m.end[1]);
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(want[i].first, got[i].first, 1e-4);
      EXPECT_NEAR(want[i].second, got[i].second, 1e-4);
    }
  }
}

}  // namespace
