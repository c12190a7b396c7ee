// Damaged model files: every row is a sound 3 x 2 file (REAL heights with
// attribute bytes, 198 bytes) with some bytes replaced, or a file of its own.
// Each must be refused with "Data Destroyed!" before anything is allocated,
// and the work in memory must stay exactly as it was.
#include <cmath>
#include <limits>

#include "platform/system.h"
#include "tests/files/dmf_test_util.h"

namespace {

std::string from_hex(const char* hex) {
  std::string out;
  std::string digits;
  for (const char* p = hex; *p; ++p) {
    if (*p != ' ') digits += *p;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return out;
}

std::string sound_file() {
  DmfSpec d;
  d.layer_count = 1;
  d.heights = {1, 2, 3, 4, 5, 6};
  d.attrs = {0, 0, 2, 2, 4, 4};
  d.bottom = -1;
  return dmf_image(d);
}

struct BadFile {
  const char* what;
  long at;          // -1: the file is `hex` alone; else `hex` replaces the bytes from here
  const char* hex;
  long length;      // >= 0: the file is cut or zero-padded to this length afterwards
};

// Little-endian words: 01000000 = int32 1; f0ff...: doubles; 0000c07f = float NaN.
const BadFile bad_files[] = {
    {"an empty file", -1, "", -1},
    {"a few bytes", -1, "4d494c564558", -1},
    {"text", -1, "47303158312e30593230", -1},
    {"the header alone", 0, "", 156},
    {"cut short by one byte", 0, "", 197},
    {"padded, its trailer not 0, 1", 186, "02000000", 210},
    {"padded, its trailer cut", 0, "", 190},
    {"nx 1", 112, "01000000", -1},
    {"nx 0", 112, "00000000", -1},
    {"nx negative", 112, "ffffffff", -1},
    {"ny 1", 116, "01000000", -1},
    {"nx * ny beyond the cell limit", 112, "ffff0000ffff0000", -1},
    {"nx * ny wrapping an int32", 112, "00000100 00000100", -1},
    {"pitch 0", 132, "0000000000000000", -1},
    {"pitch negative", 132, "000000000000f0bf", -1},
    {"pitch NaN", 132, "000000000000f87f", -1},
    {"pitch infinite", 132, "000000000000f07f", -1},
    {"pitch so large the far node is infinite", 132, "ffffffffffffef7f", -1},
    {"both pitches 1e300: the far node beyond the coordinate range", 124, "9c7500883ce4377e 9c7500883ce4377e", -1},
    {"pitch 600000: the far node just beyond the coordinate range", 132, "00000000804f2241", -1},
    {"origin X -1e300", 16 + 8 * 9, "9c7500883ce437fe", -1},
    {"origin Y 2e6", 16 + 8 * 10, "0000000080843e41", -1},
    {"unit NaN", 140, "000000000000f87f", -1},
    {"unit negative", 140, "fca9f1d24d6250bf", -1},
    {"unit below the float range", 140, "0100000000000000", -1},
    {"kind 2", 152, "02000000", -1},
    {"kind -1", 152, "ffffffff", -1},
    {"layer count negative", 148, "ffffffff", -1},
    {"layer count 5 without the lines", 148, "05000000", -1},
    {"layer count 0 with attribute bytes", 148, "00000000", -1},
    {"placement NaN", 16 + 8 * 9, "000000000000f87f", -1},
    {"placement infinite in the matrix", 16, "000000000000f07f", -1},
    {"a height NaN", 156 + 8, "0000c07f", -1},
    {"a height infinite", 156, "0000807f", -1},
    {"bottom NaN", 194, "0000c07f", -1},
};

class DmfBadFileTest : public DmfTest {
 protected:
  // The work that a refused load must leave alone.
  void make_current_work() {
    make_varied_work();
    before_ = work_grid;
    z_ = heights();
    a_ = attrs();
    l_ = lines();
    buffers_ = {work_layers.z, work_layers.z_main, work_layers.z_backup};
  }
  void expect_work_intact() {
    const WorkGrid& g = work_grid;
    EXPECT_EQ(g.nx, before_.nx);
    EXPECT_EQ(g.ny, before_.ny);
    EXPECT_EQ(g.cell_count, before_.cell_count);
    EXPECT_EQ(g.pitch, before_.pitch);
    EXPECT_EQ(g.origin_x, before_.origin_x);
    EXPECT_EQ(g.origin_y, before_.origin_y);
    EXPECT_EQ(g.bottom_z, before_.bottom_z);
    EXPECT_EQ(g.top_z, before_.top_z);
    EXPECT_EQ(g.state, before_.state);
    EXPECT_EQ(work_layers.z, buffers_[0]);
    EXPECT_EQ(work_layers.z_main, buffers_[1]);
    EXPECT_EQ(work_layers.z_backup, buffers_[2]);
    EXPECT_EQ(heights(), z_);
    EXPECT_EQ(attrs(), a_);
    EXPECT_EQ(lines(), l_);
  }

  WorkGrid before_;
  std::vector<float> z_;
  std::vector<uint8_t> a_;
  std::vector<int32_t> l_;
  std::vector<float*> buffers_;
};

TEST_F(DmfBadFileTest, TheSoundFileLoads) {
  ASSERT_EQ(sound_file().size(), 198u);
  write_text(dir_ / "w.dmf", sound_file());
  make_current_work();
  EXPECT_EQ(file_load_dmf_work(dir_ / "w.dmf", 0), DMF_LOADED);
  EXPECT_EQ(work_grid.nx, 3);
}

// A work that reaches the coordinate range at both ends still loads.
TEST_F(DmfBadFileTest, AWorkOnTheEdgesOfTheCoordinateRangeLoads) {
  DmfSpec d;
  d.placement[9] = -DMF_MAX_COORD;
  d.placement[10] = -DMF_MAX_COORD;
  d.pitch = d.pitch2 = DMF_MAX_COORD;
  d.heights = {1, 2, 3, 4, 5, 6};
  write_text(dir_ / "w.dmf", dmf_image(d));
  make_current_work();
  ASSERT_EQ(file_load_dmf_work(dir_ / "w.dmf", 0), DMF_LOADED);
  EXPECT_EQ(work_grid.origin_x, -DMF_MAX_COORD);
  EXPECT_EQ(work_grid.max_x, DMF_MAX_COORD);
  EXPECT_EQ(work_grid.max_y, 0);
}

// Other writers may pad a file after its trailer: the body is read, the
// padding is not.
TEST_F(DmfBadFileTest, PaddedFilesLoad) {
  struct Case {
    const char* what;
    std::string padding;
  } const cases[] = {
      {"one zero byte", std::string(1, '\0')},
      {"a sector of zeros", std::string(512 - 198, '\0')},
      {"as long again", std::string(198, '\0')},
      {"text", "padding\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_text(dir_ / "w.dmf", sound_file() + c.padding);
    for (int tilted = 0; tilted <= 1; ++tilted) {
      SCOPED_TRACE(tilted ? "tilted load" : "plain load");
      reset_work_records();
      make_current_work();
      tilt_settings.axis = 1;
      ASSERT_EQ(file_load_dmf_work(dir_ / "w.dmf", tilted), DMF_LOADED);
      EXPECT_EQ(work_grid.bottom_z, -1);
      if (!tilted) {
        EXPECT_EQ(work_grid.nx, 3);
        EXPECT_EQ(heights(), (std::vector<float>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(attrs(), (std::vector<uint8_t>{0, 0, 2, 2, 4, 4}));
      }
    }
  }
}

TEST_F(DmfBadFileTest, DamagedFilesAreRefusedAndTheWorkStays) {
  for (const BadFile& b : bad_files) {
    SCOPED_TRACE(b.what);
    std::string bytes;
    if (b.at < 0) {
      bytes = from_hex(b.hex);
    } else {
      bytes = sound_file();
      std::string patch = from_hex(b.hex);
      bytes.replace(static_cast<size_t>(b.at), patch.size(), patch);
    }
    if (b.length >= 0) bytes.resize(static_cast<size_t>(b.length), '\0');
    const std::string path = dir_ / "bad.dmf";
    write_text(path, bytes);

    for (int tilted = 0; tilted <= 1; ++tilted) {
      SCOPED_TRACE(tilted ? "tilted load" : "plain load");
      reset_work_records();
      make_current_work();
      tilt_settings.axis = 1;
      EXPECT_EQ(file_load_dmf_work(path, tilted), DMF_LOAD_DESTROYED);
      expect_work_intact();
    }
  }
  std::string text, caption;
  file_dmf_load_message(DMF_LOAD_DESTROYED, &text, &caption);
  EXPECT_EQ(text, "Data Destroyed!");
  EXPECT_EQ(caption, "Data error");
}

TEST_F(DmfBadFileTest, AMissingFileCannotBeOpened) {
  make_current_work();
  EXPECT_EQ(file_load_dmf_work(dir_ / "none.dmf", 0), DMF_LOAD_CANNOT_OPEN);
  expect_work_intact();
}

// A sound block file whose grid would not fit the machine's memory is refused
// before the grids are touched.
TEST_F(DmfBadFileTest, AGridBeyondMemoryLeavesTheWork) {
  DmfSpec d;
  d.kind = DMF_KIND_BLOCK;
  d.nx = 46000;
  d.ny = 46000;  // 2.1e9 nodes, about 40 GB of layers
  d.heights = {1.0f};
  write_text(dir_ / "huge.dmf", dmf_image(d));
  make_current_work();
  int r = file_load_dmf_work(dir_ / "huge.dmf", 0);
  if (plat_usable_memory_bytes() > 0 && work_grid_bytes(d.nx, d.ny) > plat_usable_memory_bytes()) {
    EXPECT_EQ(r, DMF_LOAD_MEMORY);
    expect_work_intact();
    std::string text, caption;
    file_dmf_load_message(r, &text, &caption);
    EXPECT_EQ(text, "Memory over! Try again!");
    EXPECT_EQ(caption, "Work Size");
  }
}

TEST_F(DmfBadFileTest, ReadersRefuseWithoutACheckedFile) {
  make_current_work();
  EXPECT_EQ(file_read_dmf_into_work(), 0);
  EXPECT_EQ(file_resample_tilted_dmf(), 0);
  double pitch;
  float grid[6];
  EXPECT_EQ(file_read_dmf_heights(3, 2, &pitch, grid), 0);
  // A file that is open but was found damaged gives nothing either.
  write_text(dir_ / "bad.dmf", "garbage");
  ASSERT_EQ(file_open_dmf(dir_ / "bad.dmf"), 1);
  double origin[3];
  int32_t nx, ny;
  EXPECT_EQ(file_read_dmf_header(origin, &nx, &ny), 0);
  EXPECT_EQ(file_read_dmf_into_work(), 0);
  file_close_dmf();
  expect_work_intact();
}

// The header alone decides: a sound block file of 177 bytes whose grid is
// beyond the limit is refused before any grid is touched.
TEST_F(DmfBadFileTest, AHeaderBeyondTheMemoryLimitLeavesTheWork) {
  DmfSpec d;
  d.kind = DMF_KIND_BLOCK;
  d.nx = 2000;
  d.ny = 1500;
  d.heights = {1.0f};
  write_text(dir_ / "big.dmf", dmf_image(d));
  make_current_work();
  work_set_grid_memory_limit(work_grid_bytes(2000, 1500) - 1);
  work_fail_allocation_after(1);
  EXPECT_EQ(file_load_dmf_work(dir_ / "big.dmf", 0), DMF_LOAD_MEMORY);
  EXPECT_EQ(file_load_dmf_work(dir_ / "big.dmf", 1), DMF_LOAD_MEMORY);
  work_fail_allocation_after(0);
  expect_work_intact();
  work_set_grid_memory_limit(work_grid_bytes(2000, 1500));
  EXPECT_EQ(file_load_dmf_work(dir_ / "big.dmf", 0), DMF_LOADED);
  EXPECT_EQ(work_grid.nx, 2000);
  work_set_grid_memory_limit(0);
}

}  // namespace
