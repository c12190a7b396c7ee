// Runs that stop or pause give the same outcome for any number of cutting
// workers, with either engine: the same alarm at the same line and control
// point, the same pauses, the same interference record and volume, and a
// model file that is byte for byte the same. The rows are split over the
// workers from the first node on, so that every step and every move is cut
// by all of them.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "app/run/run.h"
#include "app/services/alarms.h"
#include "config/startup_options.h"
#include "files/dmf.h"
#include "resources/commands.h"
#include "tests/app/run/run_test_util.h"
#include "view/view.h"

namespace {

const char* kFace = "G90 G54\nT4 M06\nG00 X50. Y40. Z5.\n";

struct Case {
  const char* name;
  void (*setup)();
  std::string program;
  double bottom = -30;  // of the box work
};

// Where a run held or stopped, and what it left.
struct Outcome {
  std::vector<int> pause_lines;            // line of each pause, in order
  std::vector<double> pause_points;        // control point of each pause
  int interference_code = 0, overload = 0, line = 0, display_line = 0, nc_alarm_code = 0;
  std::string block;                       // the block where the run ended
  double control_point[3] = {};
  InterferenceRecord record;
  double volume = 0;
  std::string model;                       // the saved model file
  std::vector<int32_t> screen;             // the nodes' projected points (drawing run modes)

  bool operator==(const Outcome& o) const {
    return pause_lines == o.pause_lines && pause_points == o.pause_points &&
           interference_code == o.interference_code && overload == o.overload && line == o.line &&
           display_line == o.display_line && block == o.block && nc_alarm_code == o.nc_alarm_code &&
           std::memcmp(control_point, o.control_point, sizeof control_point) == 0 && record.tool == o.record.tool &&
           record.cut_kind == o.record.cut_kind && record.min_radius == o.record.min_radius &&
           record.min_height == o.record.min_height && record.max_radius == o.record.max_radius &&
           record.max_height == o.record.max_height &&
           std::memcmp(record.position, o.record.position, sizeof record.position) == 0 && volume == o.volume &&
           model == o.model && screen == o.screen;
  }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << "code " << o.interference_code << " NC alarm " << o.nc_alarm_code << " overload " << o.overload << " line " << o.line << " ("
     << o.display_line << ") " << o.block << " at "
     << o.control_point[0] << "," << o.control_point[1] << "," << o.control_point[2] << " pauses";
  for (int l : o.pause_lines) os << " " << l;
  size_t h = 0;
  for (int32_t v : o.screen) h = h * 31 + static_cast<uint32_t>(v);
  return os << " volume " << o.volume << " model " << std::hash<std::string>{}(o.model) << " record " << o.record.tool
            << " " << o.record.min_radius << " " << o.record.max_radius << " " << o.record.min_height << " "
            << o.record.max_height << " " << o.record.position[0] << "," << o.record.position[1] << ","
            << o.record.position[2] << " screen " << o.screen.size() << " points, hash " << h;
}

const Case kCases[] = {
    {"rapid into the material", [] { run_state.rapid_check = RAPID_STOP; },
     std::string(kFace) + "G01 Z-1. F300.\nX70.\nG00 Y50.\nG00 Z-3.\nG01 X20. F500.\nM30\n"},
    {"holder contact", [] {
       run_state.arbor_check = ARBOR_STOP;
       run_state.length_check = LENGTH_FORCE;
     },
     std::string(kFace) + "G01 Z-2. F300.\nX70.\nG01 Z-70. F100.\nX20.\nM30\n", -100},
    // Tool 1 carries LIMIT 60%: the slot 8 deep is too heavy (the fast
    // engine has no load limits and cuts it all).
    {"overload", [] {}, "G90 G54\nT1 M06\nG00 X-10. Y40. Z5.\nG01 Z-8. F300.\nX110. F600.\nM30\n"},
    {"stop M-code", [] { run_state.stop_mode = STOP_M00; },
     std::string(kFace) + "G01 Z-1. F300.\nX70. M00\nY60.\nG02 X50. Y40. R14.142 M00\nM30\n"},
    {"single block", [] { run_state.stop_mode = STOP_SINGLE_BLOCK; },
     std::string(kFace) + "G01 Z-1. F300.\nX70.\nG03 X50. Y60. R20.\nG01 X30. Y30. Z-2.\nM30\n"},
    // Each step of the rapid marks its contact, so the rest of its batch is
    // cut again after the marks; the run pauses after it, and the holder
    // contact later stops it in the middle of a move.
    {"logged rapid contact, then a holder contact", [] {
       run_state.rapid_check = RAPID_PAUSE_LOG;
       run_state.any_check_pauses = 1;
       run_state.arbor_check = ARBOR_STOP;
       run_state.length_check = LENGTH_FORCE;
     },
     std::string(kFace) + "G01 Z-1. F300.\nX60.\nG00 X70. Z-2.\nG01 X75.\nG01 Z-70. F100.\nX20.\nM30\n", -100},
};

// Zigzags of short moves (0.5 mm), each a few steps, so that one batch of
// steps holds many moves that the interpreter read ahead of the cut.
std::string zigzag(double x0, double y, double z, int moves) {
  std::string s = "G01 Z" + std::to_string(z) + " F300.\n";
  for (int k = 1; k <= moves; ++k)
    s += "X" + std::to_string(x0 + 0.5 * k) + " Y" + std::to_string(y + (k % 2 ? 0.3 : 0.0)) + "\n";
  return s;
}

// Short moves of the R3 ball over a wavy surface, each with a change of
// height: along X, along Y and obliquely; then moves at one height along Y
// and X, and arcs in the three planes. The fast engine sweeps them whole,
// with every case of its swept kernel.
std::string surface(double x0, double y0, int moves) {
  std::string s = "G01 Z-1. F300.\n";
  double x = x0, y = y0;
  char buf[96];
  for (int k = 1; k <= moves; ++k) {
    if (k % 7 == 0) {
      y += 0.4;
    } else if (k % 7 == 3) {
      x += 0.5;
      y += 0.2;
    } else {
      x += (k / 7) % 2 ? -0.5 : 0.5;
    }
    std::snprintf(buf, sizeof buf, "X%.3f Y%.3f Z%.3f\n", x, y, -1 - 0.4 * std::sin(0.7 * k));
    s += buf;
  }
  std::snprintf(buf, sizeof buf, "Z-1.5\nY%.3f\nX%.3f\n", y + 3, x + 3);
  s += buf;
  std::snprintf(buf, sizeof buf, "G02 X%.3f Y%.3f R2.\nG18 G02 X%.3f Z-1.5 R2.\nG19 G03 Y%.3f Z-1.5 R2.\nG17\n", x + 7,
                y + 3, x + 11, y + 7);
  s += buf;
  return s;
}
const char* kBall = "G90 G54\nT2 M06\nG00 X30. Y30. Z5.\n";

// Runs that stop, or log and go on, in the middle of a batch of many moves.
const Case kAheadCases[] = {
    {"rapid into the material after short moves", [] { run_state.rapid_check = RAPID_STOP; },
     std::string(kFace) + zigzag(50, 40, -1, 30) + "G00 Z-3.\n" + zigzag(65, 40, -3, 20) + "M30\n"},
    {"logged rapid contact among short moves", [] { run_state.rapid_check = RAPID_PAUSE_LOG; },
     std::string(kFace) + zigzag(50, 40, -1, 20) + "G00 Z-2.\n" + zigzag(60, 40, -2, 10) + "G00 X70. Y45.\n" +
         zigzag(70, 45, -2, 10) + "M30\n"},
    {"holder contact after short moves", [] {
       run_state.arbor_check = ARBOR_STOP;
       run_state.length_check = LENGTH_FORCE;
     },
     std::string(kFace) + zigzag(50, 40, -2, 20) + "G01 Z-70. F100.\n" + zigzag(60, 40, -70, 5) + "M30\n", -100},
    {"overload while short moves enter the material", [] {},
     "G90 G54\nT1 M06\nG00 X-15. Y40. Z5.\n" + zigzag(-15, 40, -8, 60) + "M30\n"},
    // Blocks that wait for the moves before them: a tool change, an NC alarm.
    {"tool change among short moves", [] { run_state.rapid_check = RAPID_STOP; },
     std::string(kFace) + zigzag(50, 40, -1, 20) + "G00 Z5.\nT2 M06\nG00 X60. Y45.\n" + zigzag(60, 45, -1, 20) +
         "G00 Z-3.\n" + zigzag(70, 45, -3, 5) + "M30\n"},
    {"NC alarm after short moves", [] {},
     std::string(kFace) + zigzag(50, 40, -1, 20) + "G02 X67. Y40. I3. J0.\n" + zigzag(67, 40, -1, 10) + "M30\n"},
    // A plunge whose steps are taken while the block after it (another feed,
    // an M code) waits: its load is that of its own feed.
    {"a block waiting right after a plunge", [] {},
     std::string(kFace) + zigzag(50, 40, -1, 20) +
         "G00 Z5.\nT3 M06\nG00 X50. Y40. S4500 M03\nG43 Z5. H3\nG00 Z1.\nG01 Z-3. F100.\nY28. F500. M08\nX62.\n"
         "M30\n"},
    {"stop modes act as non-stop", [] { run_state.stop_mode = STOP_SINGLE_BLOCK; },
     std::string(kFace) + zigzag(50, 40, -1, 20) + "X70. M00\nG02 X50. Y40. R14.142\n" + zigzag(50, 40, -1.5, 20) +
         "M30\n"},
    {"ball over a surface of short moves", [] {}, std::string(kBall) + surface(30, 30, 80) + "M30\n"},
    // Rapid moves into the material: a plunge (stepped) and a move that the
    // fast engine sweeps in the middle of a batch.
    {"rapid into the material after a surface of short moves", [] { run_state.rapid_check = RAPID_STOP; },
     std::string(kBall) + surface(30, 30, 60) + "G00 Z-3.\n" + surface(50, 30, 20) + "M30\n"},
    {"swept rapid move into the material among short moves", [] { run_state.rapid_check = RAPID_STOP; },
     std::string(kBall) + surface(30, 30, 40) + "G00 X45. Y45. Z-1.2\n" + surface(45, 45, 20) + "M30\n"},
    // The holder touches on a ramp among short moves, logged, and on a ramp
    // that stops the run.
    {"logged holder contact among short moves", [] {
       run_state.arbor_check = ARBOR_PAUSE_LOG;
       run_state.length_check = LENGTH_FORCE;
     },
     std::string(kBall) + surface(30, 30, 30) + "G01 X37. Z-44. F100.\nX39.\nX40. Z-1.\n" + surface(40, 30, 30) +
         "M30\n",
     -100},
    // The spindle stops (the M code waits for the moves before it); the
    // batch after it begins in the air and cuts further on.
    {"cut with the spindle stopped among short moves", [] { run_state.spindle_check = SPINDLE_STOP; },
     "G90 G54\nT2 M06\nG00 X30. Y30. Z5. S1000 M03\n" + surface(30, 30, 30) +
         "M05\nG01 Z1.\nX40. Y32.\nX42. Y33.\nX44. Y34. Z-1.\nX46. Y35.\nX48. Y36.\nM30\n"},
    {"holder contact on a ramp among short moves", [] {
       run_state.arbor_check = ARBOR_STOP;
       run_state.length_check = LENGTH_FORCE;
     },
     std::string(kBall) + surface(30, 30, 30) + "G01 X37. Z-44. F100.\nX39.\nX40. Z-1.\n" + surface(40, 30, 30) +
         "M30\n",
     -100},
    // A rapid move into the material in the middle of a later batch, after
    // batches that cannot stop the run (with small batches, the batch of the
    // rapid move is queued while the one before it is cut).
    {"rapid into the material in the middle of a later batch", [] { run_state.rapid_check = RAPID_STOP; },
     std::string(kBall) + zigzag(20, 30, -1, 120) + "G00 X80.5 Z-1.6\n" + zigzag(80.5, 30, -1.6, 20) + "M30\n"},
};

class RunWorkersTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    saved_nodes = cut_pool.min_parallel_nodes;
    saved_sweep_nodes = cut_pool.min_parallel_sweep_nodes;
    saved_lowest_nodes = cut_lowest_min_parallel_nodes;
  }
  void TearDown() override {
    cut_lowest_enabled = 1;
    cut_lowest_min_parallel_nodes = saved_lowest_nodes;
    cut_pool.min_parallel_nodes = saved_nodes;
    cut_pool.min_parallel_sweep_nodes = saved_sweep_nodes;
    cut_free_worker_tables();
    RunTest::TearDown();
  }
  Outcome run(const Case& c, bool fast, int workers, int mode = RUN_SHOW_RESULT, bool unattended = false) {
    Outcome o;
    startup_options.unattended = unattended ? 1 : 0;
    cut_pool.slices = workers;
    cut_pool.workers = workers - 1;
    cut_pool.min_parallel_nodes = cut_pool.min_parallel_sweep_nodes = 0;
    cut_lowest_min_parallel_nodes = 0;
    cut_alloc_worker_tables();
    {
      const double lo[3] = {0, 0, c.bottom}, hi[3] = {100, 80, 0};
      EXPECT_EQ(run_driver_define_box(lo, hi, pitch, move_step), 1);
    }
    run_state = RunState{};
    c.setup();
    write_text("t.nc", "%\n" + c.program + "%\n");
    start_engine("t.nc", fast, mode);
    for (int k = 0; k < 50 && run_state.paused && run_state.run_mode != RUN_IDLE; ++k) {
      o.pause_lines.push_back(nc_block_state.line_no);
      o.pause_points.insert(o.pause_points.end(), run_state.control_point, run_state.control_point + 3);
      app_resume_run(run_driver_window());
      run_driver_pump();
    }
    EXPECT_EQ(run_state.run_mode, RUN_IDLE);
    EXPECT_EQ(cut_pool.running, 0);
    o.interference_code = run_state.interference_code;
    o.overload = run_state.overload;
    o.line = nc_block_state.line_no;
    o.display_line = nc_block_state.display_line_no;
    o.nc_alarm_code = nc_alarm.code;
    o.block = nc_block_state.block_text;
    std::memcpy(o.control_point, run_state.control_point, sizeof o.control_point);
    o.record = interference_record;
    o.volume = run_driver_removed_volume();
    EXPECT_EQ(file_save_dmf(path("w.dmf")), 1);
    o.model = read_text(path("w.dmf"));
    startup_options.unattended = 0;
    if (mode != RUN_SHOW_RESULT && work_layers.screen_xy) o.screen.assign(work_layers.screen_xy, work_layers.screen_xy + 2 * work_grid.cell_count);
    return o;
  }
  int64_t saved_nodes = 0, saved_sweep_nodes = 0, saved_lowest_nodes = 0;
  double pitch = 0.25, move_step = 0.25;  // of the box work
};

TEST_F(RunWorkersTest, StopsPausesAndFilesAreTheSameForAnyNumberOfWorkers) {
  for (const Case& c : kCases) {
    for (bool fast : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (fast ? ", fast engine" : ", per-step engine"));
      const Outcome one = run(c, fast, 1);
      EXPECT_FALSE(one.model.empty());
      EXPECT_GT(one.volume, 0);
      for (int workers : {2, 4, 8, 15}) {
        SCOPED_TRACE(workers);
        const int64_t batches = cut_pool.batches_cut;
        EXPECT_EQ(run(c, fast, workers), one);
        // The per-step engine cut its moves in batches of steps on the workers.
        if (!fast) {
          EXPECT_GT(cut_pool.batches_cut, batches);
        }
      }
    }
  }
}

// Unattended runs read blocks ahead of the cut: a batch holds the steps of
// many moves, and a stop in the middle of it gives what one worker gives
// (the same alarm, line, block, control point, record, volume and file).
// With the per-step engine the straight moves are stepped (batches of
// steps), then cut whole: the moves cut whole go in batches of many moves,
// which the moves that are stepped (the rapid moves and ramps that meet an
// alarm, the cuts with load limits) end, and they give what the steps one
// by one give on one worker.
TEST_F(RunWorkersTest, UnattendedRunsStopInsideBatchesOfManyMovesAsOnOneWorker) {
  for (const Case& c : kAheadCases) {
    for (int engine : {0, 1, 2}) {
      const bool fast = engine == 1, whole = engine == 2;
      SCOPED_TRACE(testing::Message() << c.name
                                      << (fast ? ", fast engine" : whole ? ", per-step engine, moves cut whole"
                                                                         : ", per-step engine"));
      // The straight moves are stepped on one worker, so that the batches hold them.
      cut_lowest_enabled = 0;
      const Outcome one = run(c, fast, 1, RUN_SHOW_RESULT, true);
      cut_lowest_enabled = whole ? 1 : 0;
      EXPECT_FALSE(one.model.empty());
      EXPECT_GT(one.volume, 0);
      EXPECT_TRUE(one.pause_lines.empty()) << one;
      // The moves cut whole one by one on one worker (none under a load limit).
      int64_t whole_moves = 0;
      if (whole) {
        const int64_t before = cut_lowest_moves;
        EXPECT_EQ(run(c, false, 1, RUN_SHOW_RESULT, true), one);
        whole_moves = cut_lowest_moves - before;
        if (std::string(c.name).find("overload") == std::string::npos) {
          EXPECT_GT(whole_moves, 5);
        }
      }
      for (int workers : {2, 4, 8, 15}) {
        SCOPED_TRACE(workers);
        const int64_t ahead = app_run_moves_read_ahead;
        const int64_t move_batches = cut_pool.move_batches_cut, moves = cut_pool.moves_batched;
        EXPECT_EQ(run(c, fast, workers, RUN_SHOW_RESULT, true), one);
        EXPECT_GT(app_run_moves_read_ahead, ahead + 5);
        // The fast engine swept its moves in batches of many, and the per-step
        // engine cut its whole moves so; the same in small batches (the fast
        // engine then reads the next batch while the workers cut one).
        if (fast || whole_moves > 5) {
          EXPECT_GT(cut_pool.move_batches_cut, move_batches);
          EXPECT_GT(cut_pool.moves_batched - moves, 5 * (cut_pool.move_batches_cut - move_batches));
          const int64_t saved = cut_pool.batch_sweep_nodes;
          cut_pool.batch_sweep_nodes = fast ? 20000 : 2000;
          const int64_t before = cut_pool.move_batches_cut;
          EXPECT_EQ(run(c, fast, workers, RUN_SHOW_RESULT, true), one);
          EXPECT_GT(cut_pool.move_batches_cut, before + 1);
          cut_pool.batch_sweep_nodes = saved;
        }
      }
    }
  }
}

// The same in the drawing run modes, where the steps also re-project the
// nodes they cut for the redraw.
TEST_F(RunWorkersTest, DrawingRunModesGiveTheSameForAnyNumberOfWorkers) {
  view_centre_on_work_middle();
  view_fit_to_window();
  for (int mode : {RUN_REAL, RUN_SKIP}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.name << ", run mode " << mode);
      const Outcome one = run(c, false, 1, mode);
      EXPECT_FALSE(one.screen.empty());
      for (int workers : {2, 8, 15}) {
        SCOPED_TRACE(workers);
        const int64_t batches = cut_pool.batches_cut;
        EXPECT_EQ(run(c, false, workers, mode), one);
        EXPECT_GT(cut_pool.batches_cut, batches);
      }
    }
  }
}

// Straight moves of every kind over the work, for the tools whose moves are
// cut whole: sweeps along X and Y both ways, diagonals, ramps, plunges, moves
// that start or end off the work, moves that only graze it, and short moves.
// tail: moves before the program's end.
std::string straight_moves(const char* tool, double depth, const char* tail = "") {
  char buf[1280];
  std::snprintf(buf, sizeof buf,
                "G90 G54\n%s M06\nG00 X-8. Y10. Z5.\nG01 Z%.3f F300.\nX40.\nY14.3\nX12.\nY30.\nX58.7 Y33.1\n"
                "X60. Y61.7 Z%.3f\nX31.3 Y50.\nY20.2\nX31.3 Y20.2 Z%.3f\nZ%.3f\nX20. Y26.\nX21.1\nX21.1 Y26.6\n"
                "X21.6 Y27.7 Z%.3f\nX108. Y40.\nX90. Y-6.\nX70. Y-6. Z0.1\nX70. Y-1.\nX50. Y4. Z%.3f\n"
                "G00 Z2.\nX80. Y70.\nG01 Z%.3f\nX66.6 Y70.\nX66.6 Y70.1\nY60.\nX79.9 Y59.9\n%sM30\n",
                tool, -depth, -0.6 * depth, -1.3 * depth, -1.6 * depth, -1.1 * depth, -0.9 * depth, -depth, tail);
  return buf;
}

// The moves cut whole leave the work, the alarms and the control point as
// the steps one by one leave them (the present per-step kernel on one
// worker), for each tool of convex profile and the RADIUS mill, move steps of the pitch and
// below it, stops in the middle of the program, and any number of workers.
TEST_F(RunWorkersTest, StraightMovesCutWholeGiveWhatTheStepsGive) {
  // The checks of the sample settings: the holder and rapid moves stop the run.
  auto sample_checks = [] {
    run_state.arbor_check = ARBOR_STOP;
    run_state.rapid_check = RAPID_STOP;
  };
  const Case cases[] = {
      {"ball", sample_checks, straight_moves("T2", 1.2)},
      {"flat", sample_checks, straight_moves("T4", 0.8)},
      {"bull nose", sample_checks, straight_moves("T5", 1.5)},
      {"taper ball", sample_checks, straight_moves("T7", 0.7)},
      // Rapid moves unchecked: the program starts with the tool at the work's
      // top, where the RADIUS mill's clearance reaches the material.
      {"RADIUS mill", [] { run_state.arbor_check = ARBOR_STOP; }, straight_moves("T12", 1.0)},
      {"long-neck ball, shallow", sample_checks, straight_moves("T8", 0.5)},
      // The neck touches on the deep ramp: the move is stepped, and the run stops there.
      {"long-neck ball, neck contact", sample_checks, straight_moves("T8", 0.5, "G01 X30. Y30. Z-14.\nX60.\n")},
      {"holder contact",
       [] {
         run_state.arbor_check = ARBOR_STOP;
         run_state.length_check = LENGTH_FORCE;
       },
       std::string(kFace) + "G01 Z-2. F300.\nX70.\nY52.\nX40. Y47.\nG01 Z-70. F100.\nX20.\nM30\n", -100},
      {"rapid into the material", [] { run_state.rapid_check = RAPID_STOP; },
       std::string(kFace) + "G01 Z-1. F300.\nX70.\nY52.\nG00 Y50.\nG00 Z-3.\nG01 X20. F500.\nM30\n"},
      {"logged rapid contact",
       [] {
         run_state.rapid_check = RAPID_PAUSE_LOG;
         run_state.any_check_pauses = 1;
       },
       std::string(kFace) + "G01 Z-1. F300.\nX60.\nG00 X70. Z-2.\nG01 X75.\nY60. Z-2.5\nX20.\nM30\n"},
      {"spindle stopped", [] { run_state.spindle_check = SPINDLE_STOP; },
       "G90 G54\nT2 M06\nG00 X30. Y30. Z5. S1000 M03\nG01 Z-1. F300.\nX50. Y35.\nM05\nX60.\nM30\n"},
      {"holder check off", [] { run_state.arbor_check = ARBOR_IGNORE; }, straight_moves("T8", 2.5)},
      {"ball over a surface of short moves", sample_checks, std::string(kBall) + surface(30, 30, 120) + "M30\n"},
      // Ramps along X whose ends lie off the work, over its left, right and
      // lower edges.
      {"ball over a surface of short moves across the edges", sample_checks,
       "G90 G54\nT2 M06\nG00 X-1. Y-1.5 Z5.\n" + surface(-1, -1.5, 50) + "G00 Z5.\nX99. Y60.\n" +
           surface(99, 60, 50) + "M30\n"},
      // Under the length check no move is cut whole: the short moves go
      // into batches of steps read ahead.
      {"ball over a surface of short moves, length check (stepped)",
       [] {
         run_state.arbor_check = ARBOR_STOP;
         run_state.rapid_check = RAPID_STOP;
         run_state.length_check = LENGTH_STOP;
       },
       std::string(kBall) + surface(30, 30, 120) + "M30\n"},
      {"overload (stepped)", [] {},
       "G90 G54\nT1 M06\nG00 X-10. Y40. Z5.\nG01 Z-2. F300.\nX30. F600.\nZ-8.\nX110.\nM30\n"},
  };
  // Pitch and move step: steps of the pitch, far below it, above it, and
  // (for the taper ball's small tip) beyond the cutting edge's radius.
  const double steps[][2] = {{0.25, 0.25}, {0.3, 0.07}, {0.2, 0.45}, {0.25, 1.5}};
  for (const auto& ps : steps) {
    pitch = ps[0];
    move_step = ps[1];
    for (const Case& c : cases) {
      for (bool unattended : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.name << ", pitch " << pitch << ", move step " << move_step
                                        << (unattended ? ", unattended" : ""));
        cut_lowest_enabled = 0;
        const Outcome stepped = run(c, false, 1, RUN_SHOW_RESULT, unattended);
        cut_lowest_enabled = 1;
        EXPECT_GT(stepped.volume, 0);
        // The cases of contacts end the run with an alarm, or pause.
        const std::string name = c.name;
        if (!unattended && (name.find("contact") != std::string::npos || name.find("rapid") != std::string::npos ||
                            name.find("spindle") != std::string::npos || name.find("overload") != std::string::npos)) {
          EXPECT_TRUE(stepped.interference_code != 0 || !stepped.pause_lines.empty()) << stepped;
        }
        for (int workers : {1, 2, 8, 15}) {
          SCOPED_TRACE(workers);
          const int64_t whole = cut_lowest_moves, move_batches = cut_pool.move_batches_cut;
          EXPECT_EQ(run(c, false, workers, RUN_SHOW_RESULT, unattended), stepped);
          if (std::string(c.name).find("stepped") == std::string::npos) {
            EXPECT_GT(cut_lowest_moves, whole);
            // An unattended run on the workers cuts them in batches of moves.
            if (unattended && workers > 1) {
              EXPECT_GT(cut_pool.move_batches_cut, move_batches);
            }
          }
        }
      }
    }
  }
  pitch = move_step = 0.25;
}

// Moves that end with the tool's centre just past the left edge of the work
// (between the edge and a radius beyond it), and random programs whose moves
// run over every edge of the work: cut whole they leave what the steps one
// by one leave, for every tool kind the moves are cut whole for.
struct EdgeTool {
  const char* name;
  const char* tool;
  double depth;
};
const EdgeTool kEdgeTools[] = {
    {"ball", "T2", 2.3958}, {"flat", "T4", 1.2}, {"bull nose", "T5", 1.5}, {"taper ball", "T7", 0.7},
    {"long-neck ball with holder", "T8", 1.1}, {"RADIUS mill", "T12", 1.0},
};

// Random programs of straight moves around and over the edges of the 100 x 80
// box: along X and Y both ways, diagonals and ramps, with ends inside, on and
// beyond every edge (by up to a tool radius and more), from a fixed seed.
std::string edge_program(const char* tool, double depth, uint32_t seed) {
  uint32_t state = seed * 2654435761u + 12345u;
  auto uniform = [&state](double lo, double hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * (state >> 8) / 16777216.0;
  };
  // A coordinate near an edge of [0, size]: inside, on it, or beyond it.
  auto near_edge = [&](double size) {
    const double off = uniform(-4, 11);
    return uniform(0, 1) < 0.5 ? -off : size + off;
  };
  char buf[160];
  std::snprintf(buf, sizeof buf, "G90 G54\n%s M06\nG00 X%.4f Y%.4f Z5.\nG01 Z%.4f F1000.\n", tool,
                near_edge(100), uniform(-5, 85), -depth);
  std::string s = buf;
  for (int k = 0; k < 10; ++k) {
    const double z = -depth * uniform(0.3, 1.2);
    switch (static_cast<int>(uniform(0, 5))) {
      case 0: std::snprintf(buf, sizeof buf, "X%.4f\n", near_edge(100)); break;
      case 1: std::snprintf(buf, sizeof buf, "Y%.4f\n", near_edge(80)); break;
      case 2: std::snprintf(buf, sizeof buf, "X%.4f Y%.4f\n", near_edge(100), near_edge(80)); break;
      case 3: std::snprintf(buf, sizeof buf, "X%.4f Z%.4f\n", near_edge(100), z); break;
      default: std::snprintf(buf, sizeof buf, "Y%.4f Z%.4f\nX%.4f\n", uniform(-5, 85), z, uniform(-5, 105)); break;
    }
    s += buf;
  }
  return s + "G00 Z30.\nM30\n";
}

TEST_F(RunWorkersTest, MovesOverTheEdgesOfTheWorkCutWholeGiveWhatTheStepsGive) {
  struct Row {
    std::string name;
    Case c;
    double pitch, move_step;
  };
  std::vector<Row> rows;
  for (const EdgeTool& t : kEdgeTools) {
    const double ends[][2] = {{-1.0, 0.37}, {-3.5, 0.37}, {-4.3743, 0.37}, {-4.3743, 0.5}};
    for (const auto& e : ends) {
      char buf[256];
      std::snprintf(buf, sizeof buf, "G90 G54\n%s M06\nG00 X43.2083 Y25. Z5.\nG01 Z%.4f F1000\nG01 X%.4f\nG00 Z30.\nM30\n",
                    t.tool, -t.depth, e[0]);
      rows.push_back({std::string(t.name) + ", -X to " + std::to_string(e[0]), {"", [] {}, buf}, e[1], e[1]});
    }
    // Move steps of the pitch, below it and above it.
    const double steps[] = {0, 0.07, 0.45, 1.5};
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      const double p = seed % 2 ? 0.37 : 0.5, step = steps[seed / 2 % 4];
      rows.push_back({std::string(t.name) + ", random program " + std::to_string(seed),
                      {"", [] { run_state.arbor_check = ARBOR_STOP; }, edge_program(t.tool, t.depth, seed)}, p,
                      step > 0 ? step : p});
    }
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.name << ", pitch " << r.pitch << ", move step " << r.move_step << "\n"
                                    << r.c.program);
    pitch = r.pitch;
    move_step = r.move_step;
    // The fast engine steps the RADIUS mill: its moves are cut whole there too.
    for (bool fast : {false, true}) {
      if (fast && r.name.find("RADIUS") == std::string::npos) continue;
      SCOPED_TRACE(fast ? "fast engine" : "per-step engine");
      cut_lowest_enabled = 0;
      const Outcome stepped = run(r.c, fast, 1, RUN_SHOW_RESULT, true);
      cut_lowest_enabled = 1;
      // The moves to the left edge cut (a random program may miss the work).
      if (r.name.find("random") == std::string::npos) {
        EXPECT_GT(stepped.volume, 0);
      }
      for (int workers : {1, 3, 8, 15}) {
        SCOPED_TRACE(workers);
        const int64_t whole = cut_lowest_moves;
        EXPECT_EQ(run(r.c, fast, workers, RUN_SHOW_RESULT, true), stepped);
        EXPECT_GT(cut_lowest_moves, whole);
      }
    }
  }
  pitch = move_step = 0.25;
}

// A RADIUS tool's steps go over the workers in both engines, with the same
// outcome for any number of them: passes, a ramp, an arc and a plunge that
// stops on the holder.
TEST_F(RunWorkersTest, RadiusToolGivesTheSameForAnyNumberOfWorkers) {
  const Case cases[] = {
      {"RADIUS mill",
       [] {
         run_state.arbor_check = ARBOR_STOP;
         run_state.rapid_check = RAPID_STOP;
       },
       "G90 G54\nT12 M06\nG00 X-12. Y20. Z5.\nG01 Z-1. F300.\nX60.\nY24.\nX10.\nX40. Y40. Z-2.5\n"
       "G02 X60. Y40. R10.\nG01 Z-1.5\nY60.\nG01 Z-70. F100.\nX20.\nM30\n",
       -100},
      // The centre disc meets the material in a plunge: the run stops there.
      {"RADIUS mill, centre disc checked", [] { run_state.tip_check = TIP_STOP; },
       "G90 G54\nT12 M06\nG00 X-12. Y20. Z5.\nG01 Z-1. F300.\nX60.\nY24.\nX10.\nG00 Z5.\nX70. Y60.\n"
       "G01 Z-4. F100.\nX80.\nM30\n"},
  };
  for (const Case& c : cases) {
    for (bool fast : {false, true}) {
      for (bool unattended : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.name << (fast ? ", fast engine" : ", per-step engine")
                                        << (unattended ? ", unattended" : ""));
        const Outcome one = run(c, fast, 1, RUN_SHOW_RESULT, unattended);
        EXPECT_GT(one.volume, 0);
        EXPECT_NE(one.interference_code, 0) << one;
        for (int workers : {2, 8, 15}) {
          SCOPED_TRACE(workers);
          const int64_t batches = cut_pool.batches_cut;
          EXPECT_EQ(run(c, fast, workers, RUN_SHOW_RESULT, unattended), one);
          // The per-step engine cut the steps in batches on the workers.
          if (!fast) {
            EXPECT_GT(cut_pool.batches_cut, batches);
          }
        }
      }
    }
  }
  // Random programs over every edge of the work, at pitches and move steps
  // of the edge test above.
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    pitch = seed % 2 ? 0.37 : 0.5;
    move_step = seed % 4 < 2 ? pitch : 1.5;
    const Case r = {"RADIUS mill over the edges", [] { run_state.arbor_check = ARBOR_STOP; },
                    edge_program("T12", 1.0, seed)};
    for (bool fast : {false, true}) {
      SCOPED_TRACE(testing::Message() << "random program " << seed << (fast ? ", fast engine" : ", per-step engine")
                                      << "\n" << r.program);
      const Outcome one = run(r, fast, 1, RUN_SHOW_RESULT, true);
      for (int workers : {3, 8, 15}) {
        SCOPED_TRACE(workers);
        EXPECT_EQ(run(r, fast, workers, RUN_SHOW_RESULT, true), one);
      }
    }
  }
  pitch = move_step = 0.25;
}

// The cases stop and pause where they are meant to (so that the comparison
// above compares runs that stopped and paused).
TEST_F(RunWorkersTest, TheCasesStopAndPause) {
  const Outcome rapid = run(kCases[0], false, 8);
  EXPECT_EQ(rapid.interference_code, ALARM_G00);
  EXPECT_EQ(rapid.line, 7);
  const Outcome holder = run(kCases[1], false, 8);
  EXPECT_TRUE(holder.interference_code == ALARM_ARBOR || holder.interference_code == ALARM_TAPER)
      << holder.interference_code;
  const Outcome fast_holder = run(kCases[1], true, 8);
  EXPECT_NE(fast_holder.interference_code, 0);
  const Outcome overload = run(kCases[2], false, 8);
  EXPECT_EQ(overload.interference_code, ALARM_OVERLOAD);
  const Outcome m00 = run(kCases[3], true, 8);
  EXPECT_EQ(m00.pause_lines.size(), 2u) << m00;
  const Outcome single = run(kCases[4], false, 8);
  EXPECT_GE(single.pause_lines.size(), 6u) << single;
  const Outcome logged = run(kCases[5], false, 8);
  EXPECT_FALSE(logged.pause_lines.empty()) << logged;
  EXPECT_TRUE(logged.interference_code == ALARM_ARBOR || logged.interference_code == ALARM_TAPER) << logged;
  EXPECT_EQ(logged.line, 9) << logged;
  // The unattended cases stop in the middle of their moves.
  const Outcome ahead_rapid = run(kAheadCases[0], false, 8, RUN_SHOW_RESULT, true);
  EXPECT_EQ(ahead_rapid.interference_code, ALARM_G00);
  EXPECT_EQ(ahead_rapid.line, 36);
  // Nobody resumes an unattended run: a logged contact ends it.
  const Outcome ahead_logged = run(kAheadCases[1], false, 8, RUN_SHOW_RESULT, true);
  EXPECT_EQ(ahead_logged.interference_code, ALARM_G00);
  EXPECT_EQ(ahead_logged.line, 26);
  const Outcome ahead_holder = run(kAheadCases[2], false, 8, RUN_SHOW_RESULT, true);
  EXPECT_NE(ahead_holder.interference_code, 0);
  EXPECT_EQ(ahead_holder.line, 26);
  const Outcome ahead_overload = run(kAheadCases[3], false, 8, RUN_SHOW_RESULT, true);
  EXPECT_EQ(ahead_overload.interference_code, ALARM_OVERLOAD);
  EXPECT_GT(ahead_overload.line, 8);
  EXPECT_LT(ahead_overload.line, 66);
  const Outcome ahead_tool = run(kAheadCases[4], false, 8, RUN_SHOW_RESULT, true);
  EXPECT_EQ(ahead_tool.interference_code, ALARM_G00);
  EXPECT_EQ(ahead_tool.line, 50);
  const Outcome ahead_nc_alarm = run(kAheadCases[5], false, 8, RUN_SHOW_RESULT, true);
  EXPECT_EQ(ahead_nc_alarm.nc_alarm_code, NC_ALARM_IJK_ERROR);
  EXPECT_EQ(ahead_nc_alarm.line, 26);
  // The ball's cases: a rapid stop after many short moves, a logged holder contact.
  for (bool fast : {false, true}) {
    const Outcome ball_rapid = run(kAheadCases[9], fast, 8, RUN_SHOW_RESULT, true);
    EXPECT_EQ(ball_rapid.interference_code, ALARM_G00) << fast;
    EXPECT_EQ(ball_rapid.line, 73) << fast;
    const Outcome ball_swept_rapid = run(kAheadCases[10], fast, 8, RUN_SHOW_RESULT, true);
    EXPECT_EQ(ball_swept_rapid.interference_code, ALARM_G00) << fast;
    EXPECT_EQ(ball_swept_rapid.line, 53) << fast;
    const Outcome spindle = run(kAheadCases[12], fast, 8, RUN_SHOW_RESULT, true);
    EXPECT_NE(spindle.interference_code, 0) << fast;
    EXPECT_EQ(spindle.line, 47) << fast;
    const Outcome later_rapid = run(kAheadCases[14], fast, 8, RUN_SHOW_RESULT, true);
    EXPECT_EQ(later_rapid.interference_code, ALARM_G00) << fast;
    EXPECT_EQ(later_rapid.line, 126) << fast;
    for (int k : {11, 13}) {
      const Outcome ball_holder = run(kAheadCases[k], fast, 8, RUN_SHOW_RESULT, true);
      EXPECT_NE(ball_holder.interference_code, 0) << fast << " " << k;
      // The holder reaches the work on the ramp: both engines step it and stop there.
      EXPECT_EQ(ball_holder.line, 43) << fast << " " << k;
    }
  }
}

}  // namespace
