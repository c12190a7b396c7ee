// Programs as folders: each folder under tests/data/nc holds program.nc, the
// case settings (settings.txt, see tests/nc/step_trace.h) and expected.txt,
// the executed moves as nc_trace -m prints them (kind, start, end, centre,
// plane, feed, line). A new case is a new folder; after a deliberate change
// the expected file is rewritten with
//   nc_trace -s settings.txt -m program.nc > expected.txt
// run in the case's folder, and the difference reviewed move by move.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/nc/step_test_util.h"

namespace {

TEST(NcProgramFolders, EveryFolderRunsToItsExpectedMoves) {
  std::filesystem::path root = std::filesystem::path(MILVEX_SOURCE_DIR) / "tests/data/nc";
  ASSERT_TRUE(std::filesystem::is_directory(root));
  int cases = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    if (!entry.is_directory()) continue;
    std::string dir = entry.path().string() + "/";
    if (!std::filesystem::exists(dir + "program.nc")) continue;
    SCOPED_TRACE(dir);
    ++cases;
    ScopedCwd cwd(dir);  // sub-program files are found next to the program
    nc_test_reset();
    trace_apply_settings(read_text(dir + "settings.txt"));
    nc_program.nc_path = dir + "program.nc";
    TraceResult r = trace_run();
    std::string want = read_text(dir + "expected.txt");
    std::string got = trace_format_all(r);
    if (want == got) continue;
    // Report the first differing move, not two walls of text.
    size_t a = 0, b = 0;
    int line = 1;
    while (a < want.size() && b < got.size()) {
      size_t ea = want.find('\n', a), eb = got.find('\n', b);
      std::string wa = want.substr(a, ea - a), gb = got.substr(b, eb - b);
      if (wa != gb) {
        ADD_FAILURE() << "move " << line << "\n  expected: " << wa << "\n  got:      " << gb;
        break;
      }
      a = ea == std::string::npos ? want.size() : ea + 1;
      b = eb == std::string::npos ? got.size() : eb + 1;
      ++line;
    }
    EXPECT_EQ(want.size(), got.size()) << "the move lists differ in length";
  }
  EXPECT_GT(cases, 0);
}

}  // namespace
