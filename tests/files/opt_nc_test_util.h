// Shared set-up of the run-output tests: every record the writers read reset
// to a small known world, the test running in a fresh folder, and a way to
// hand the writer one move as the run controller does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config/state.h"
#include "config/controller.h"
#include "config/machine.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "files/opt_nc.h"
#include "nc/nc.h"
#include "platform/files.h"
#include "tests/test_util.h"
#include "work/current_tool.h"
#include "work/cut.h"
#include "work/stroke.h"
#include "work/work.h"

inline std::string optnc_fixture(const std::string& name) {
  return std::string(MILVEX_SOURCE_DIR) + "/tests/data/optnc/" + name;
}

// One move (or one step of a move) as the run controller hands it over.
struct OptMove {
  int motion = NC_LINEAR;
  double end[3] = {};
  int line = 1;
  int kind = OPT_MOVE_CUT;
  int index = 1;
  int direction = CUT_DIR_MIXED;
  double load = 0;
  double feed = 300;
  int plane = 17;
  double centre[3] = {};
};

inline void opt_feed_move(const OptMove& m) {
  nc_block_state.motion = m.motion;
  nc_block_state.move_line_no = m.line;
  nc_modal_state.plane = m.plane;
  nc_modal_state.feed = m.feed;
  for (int i = 0; i < 3; ++i) {
    nc_move.move_centre[i] = m.centre[i];
    run_state.control_point[i] = m.end[i];
  }
  cut_result.direction = m.direction;
  run_state.load_area = m.load;
  out_add_optimizer_move(m.kind, m.index);
}

class OptOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat_fault_clear_all();
    controller_def = ControllerDef();
    controller_def.decimal_point = 3;
    controller_def.eor = '%';
    settings.output = OutputSettings();
    settings.optimize = OptimizeSettings();
    optimize_settings.opt_nc = 1;
    machine_def = MachineDef();
    current_tool = CurrentTool();
    current_tool.base_feed = 1000;
    current_tool.top_feed = 2000;
    work_grid = WorkGrid();
    work_grid.pitch = 1.0;
    work_grid.top_z = 0;
    nc_block_state = NcBlockState();
    nc_modal_state = NcModalState();
    work_placement = WorkPlacementState{};
    nc_move = NcMove();
    nc_program = NcProgram();
    run_state = RunState();
    cut_result = CutResult();
    app_state.stroke_export_path = "milvex";
    point_list = PointList();
    out_max_contact_height_hook = nullptr;
  }
  void TearDown() override {
    plat_atomic_abort(&opt_writer.optnc_file);
    plat_atomic_abort(&opt_writer.cutdata_file);
    opt_writer = OptWriter();
    for (PlatAtomicFile& f : limit_log.file) plat_atomic_abort(&f);
    limit_log = LimitLog();
    out_max_contact_height_hook = nullptr;
    plat_fault_clear_all();
  }

  TempDir dir_;
  ScopedCwd cwd_{dir_.path()};
};
