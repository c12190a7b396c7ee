// Third-party drilling programs with reference move lists from another
// interpreter: the drill feeds (hole positions and bottoms) of every cycle
// must agree. The programs are in another dialect, so they are adapted on
// the way in: letters are upper-cased and ';' comments dropped; numbers carry
// their own units (decimal point NORMAL) and the reference lists are in the
// programs' units too. Retract and approach rapids are not compared: that
// interpreter first climbs to an R level above the start and returns to the
// higher of the two levels, where this controller model positions at the
// start level and returns to the level G98/G99 names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/nc/step_test_util.h"

namespace {

std::string adapt_program(const std::string& text) {
  std::string out;
  bool skip = false;
  for (char c : text) {
    if (c == '\n') skip = false;
    else if (c == ';') skip = true;
    if (skip) continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

// End points of the STRAIGHT_FEED calls of a reference list.
std::vector<std::string> reference_feeds(const std::string& expected) {
  std::vector<std::string> feeds;
  size_t pos = 0;
  while ((pos = expected.find("STRAIGHT_FEED(", pos)) != std::string::npos) {
    pos += 14;
    double x = 0, y = 0, z = 0;
    if (std::sscanf(expected.c_str() + pos, "%lf, %lf, %lf", &x, &y, &z) == 3)
      feeds.push_back(plat_format("%.4f %.4f %.4f", x, y, z));
  }
  return feeds;
}

std::vector<std::string> traced_feeds(const TraceResult& r) {
  std::vector<std::string> feeds;
  for (const TracedMove& m : r.moves)
    if (m.kind == NC_LINEAR) feeds.push_back(plat_format("%.4f %.4f %.4f", m.end[0], m.end[1], m.end[2]));
  return feeds;
}

TEST(NcThirdPartyDrilling, G81InEachPlaneAgreesHoleByHole) {
  std::string dir = testdata_dir();
  if (dir.empty()) GTEST_SKIP() << "third-party test data not present";
  const char* names[] = {"g17-g98-g81", "g18-g99-g81", "g19-g98-g81"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string program = read_text(dir + "nc/" + name + ".ngc");
    std::string expected = read_text(dir + "nc/" + name + ".expected");
    if (program.empty() || expected.empty()) GTEST_SKIP() << name << " not present";
    TraceResult r = step_run(adapt_program(program), "decimal_point 3\n");
    EXPECT_EQ(0, r.alarm);
    std::vector<std::string> want = reference_feeds(expected);
    EXPECT_EQ(9u, want.size());  // three absolute holes, three incremental pairs
    EXPECT_EQ(want, traced_feeds(r));
  }
}

TEST(NcThirdPartyDrilling, SubProgramCycleDrillsLikeTheReference) {
  std::string dir = testdata_dir();
  if (dir.empty()) GTEST_SKIP() << "third-party test data not present";
  std::string program = read_text(dir + "nc/m98m99-05-M98-loops.ngc");
  std::string expected = read_text(dir + "nc/m98m99-05-M98-loops.expected");
  if (program.empty() || expected.empty()) GTEST_SKIP() << "m98m99 program not present";
  TraceResult r = step_run(adapt_program(program), "decimal_point 3\neor %\nmemory 1\n");
  EXPECT_EQ(0, r.alarm);
  // The L word of each M98 block is its call count: 10 passes, none (L0)
  // and 2; each pass drills the next hole 1 mm on (incremental X), so the
  // holes are the reference's, one by one. Their depths are compared for the
  // first pass of each call: each later pass starts its G91 G81 block at the
  // R level where the pass before it returned (G99), and this controller
  // model measures the incremental R and bottom from there, where that
  // interpreter keeps the first pass's levels.
  const std::vector<std::string> want = reference_feeds(expected);
  const std::vector<std::string> got = traced_feeds(r);
  ASSERT_EQ(12u, want.size());
  ASSERT_EQ(want.size(), got.size());
  auto hole = [](const std::string& feed) { return feed.substr(0, feed.rfind(' ')); };
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(hole(want[i]), hole(got[i])) << "hole " << i;
  EXPECT_EQ(want[0], got[0]);
  EXPECT_EQ(want[10], got[10]);
}

}  // namespace
