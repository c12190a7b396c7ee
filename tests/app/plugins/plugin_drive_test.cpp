// One module of each kind driven through the real command paths: a work
// loaded and saved in a plug-in format through the window procedure, the
// reference and merge models read by a work-load module, the command line
// consulting the modules' suffixes and naming a modification module, a
// reader's block count and path colours during a run, the NC-communication
// switch, and an editor module driven to the run's lines.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/commands/cmd_plugin.h"
#include "app/start/cmdline.h"
#include "app/services/definitions.h"
#include "config/scan.h"
#include "app/dialogs/dlg_file.h"
#include "app/plugins/editor.h"
#include "app/plugins/plugin_host.h"
#include "files/basic_model.h"
#include "files/dmf.h"
#include "files/opt_nc.h"
#include "nc/plugin_tool.h"
#include "platform/system.h"
#include "platform/dynlib.h"
#include "platform/headless/headless_file_dialog.h"
#include "platform/menu.h"
#include "resources/commands.h"
#include "tests/app/run/run_test_util.h"
#include "view/gdi.h"
#include "view/view.h"

namespace {

class PluginDriveTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    use("drive");
    output_settings.log_dir = dir.path();
  }
  void TearDown() override {
    plugin_unload_all();
    plugin_registry = PluginRegistry();
    plugin_host_options = PluginHostOptions();
    editor_state = EditorState{};
    editor_settings.select_open = 0;
    basic_model = BasicModel{};
    basic_model_plugin_hooks = BasicModelPluginHooks{};
    RunTest::TearDown();
  }
  void use(const std::string& set) {
    plugin_unload_all();
    plugin_registry = PluginRegistry();
    plugin_host_options.system_search = false;
    plugin_host_options.folder_override = std::string(MILVEX_TEST_PLUGIN_DIR) + "/" + set + "/";
    plugin_load_all();
  }
  template <typename F>
  static F entry(void* module, const char* name) {
    return reinterpret_cast<F>(plat_dynlib_symbol(module, name));
  }
  static std::string trace(void* module) { return entry<const char* (*)()>(module, "kvtest_trace")(); }
  static void reset(void* module) { entry<void (*)()>(module, "kvtest_reset")(); }
  void* loader() { return plugin_registry.load.module[0]; }
  void* saver() { return plugin_registry.save.module[0]; }
  void* editor() { return plugin_registry.editor.module; }
  intptr_t send(int command, intptr_t lparam = 0) {
    return plat_send_message(run_driver_window(), PLAT_WM_COMMAND, static_cast<uintptr_t>(command), lparam);
  }
  // A command-line work load of path through the window procedure.
  intptr_t load(const std::string& name, int command = CMD_WORK_LOAD) {
    startup_options.work_given = 1;
    app_state.work_path = name;
    const intptr_t r = send(command);
    startup_options.work_given = 0;
    return r;
  }
  std::string log() const { return read_text(path("milvex.log")); }
};

TEST_F(PluginDriveTest, AWorkIsLoadedAndSavedThroughThePluginFormat) {
  ASSERT_NE(loader(), nullptr);
  ASSERT_NE(saver(), nullptr);
  write_text("w.grd", "GRID 0 0 -10 20 10 0 1\n");
  reset(loader());
  ASSERT_EQ(load("w.grd"), 0);
  EXPECT_EQ(trace(loader()), "PARAMETER STARTPOINT GETWORKSIZE(0.0) LOADWORK(21,11,1.00)");
  EXPECT_EQ(std::string(entry<const char* (*)()>(loader(), "kvtest_last_path")()), "w.grd");
  EXPECT_EQ(work_grid.nx, 21);
  EXPECT_EQ(work_grid.ny, 11);
  EXPECT_DOUBLE_EQ(work_grid.pitch, 1.0);
  EXPECT_DOUBLE_EQ(work_grid.bottom_z, -10.0);
  EXPECT_DOUBLE_EQ(work_grid.top_z, 0.0);
  // A flat, unmarked work is a block; start mode 0 puts the control point on the box top.
  EXPECT_EQ(work_grid.state, WORK_BLOCK);
  EXPECT_DOUBLE_EQ(run_state.control_point[2], 0.0);
  EXPECT_EQ(app_state.work_path, "w.grd");

  // The unattended save of format 7 goes to the saver with the work.
  reset(saver());
  model_file_settings.save_level = 1;
  startup_options.save_path = path("out.grd");
  EXPECT_EQ(send(CMD_WORK_SAVE, 7), 1);
  EXPECT_EQ(trace(saver()), "PARAMETER GETSAVELEVEL(1) SAVEWORK(21,11)");
  const std::string saved = read_text(path("out.grd"));
  EXPECT_EQ(saved.substr(0, saved.find('\n')), "GRID 0.000 0.000 -10.000 20.000 10.000 0.000 1.000");

  // The saved file loads again: same grid.
  reset(loader());
  ASSERT_EQ(load("out.grd"), 0);
  EXPECT_EQ(work_grid.nx, 21);
  EXPECT_EQ(work_grid.ny, 11);
  EXPECT_TRUE(headless_record.message_boxes.empty());
}

TEST_F(PluginDriveTest, TheMenuCommandsSaveAndLoadThroughTheModulesFilters) {
  headless_file_dialog_reset();
  run_driver_window();
  model_file_settings.work_dir = dir.path();
  // The save dialog lists the module after the built-in formats; its filter
  // gives the typed name the module's extension.
  headless_file_dialogs.answers.push_back({true, "menu", 7});
  reset(saver());
  EXPECT_EQ(send(CMD_WORK_SAVE), 1);
  ASSERT_FALSE(headless_file_dialogs.seen.empty());
  const auto& filters = headless_file_dialogs.seen.back().request.filters;
  ASSERT_GE(filters.size(), 7u);
  EXPECT_EQ(filters[6].pattern, "*.grd");
  EXPECT_EQ(trace(saver()), "PARAMETER GETSAVELEVEL(" + std::to_string(model_file_settings.save_level) +
                                ") SAVEWORK(201,161)");
  ASSERT_TRUE(plat_file_exists(path("menu.grd")));
  // The open dialog leads to the module as well.
  headless_file_dialogs.answers.push_back({true, "menu.grd", -1});
  reset(loader());
  EXPECT_EQ(send(CMD_WORK_LOAD), 0);
  EXPECT_EQ(trace(loader()), "PARAMETER STARTPOINT GETWORKSIZE(0.0) LOADWORK(201,161,0.50)");
  EXPECT_EQ(work_grid.nx, 201);
  EXPECT_EQ(app_state.work_path, path("menu.grd"));
  headless_file_dialog_reset();
}

TEST_F(PluginDriveTest, TheModuleSetsTheStateTheTopAndTheControlPoint) {
  // 3 x 2 nodes; one node below the top makes the work a changed one.
  write_text("h.grd", "GRID 0 0 -5 2 1 0 1\n1 2 3\n3 3 3\n");
  struct Case {
    int mode;
    double point[3];
    double expect[3];
  } cases[] = {
      {0, {0, 0, 0}, {0, 0, 3}},
      {2, {7, 8, 9}, {7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    entry<void (*)(int, int, double, double, double)>(loader(), "kvtest_configure")(1, c.mode, c.point[0],
                                                                                      c.point[1], c.point[2]);
    ASSERT_EQ(load("h.grd"), 0);
    EXPECT_EQ(work_grid.state, WORK_CHANGED);
    EXPECT_FLOAT_EQ(static_cast<float>(work_grid.top_z), 3.0f);
    EXPECT_DOUBLE_EQ(work_grid.box_max[2], 3.0);
    EXPECT_FLOAT_EQ(work_layers.z[0], 1.0f);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(run_state.control_point[k], c.expect[k]);
  }
  // Mode 1 keeps the control point, raised to the top.
  double low[3] = {4, 5, -20};
  app_set_control_point(low);
  entry<void (*)(int, int, double, double, double)>(loader(), "kvtest_configure")(1, 1, 0, 0, 0);
  ASSERT_EQ(load("h.grd"), 0);
  EXPECT_DOUBLE_EQ(run_state.control_point[0], 4.0);
  EXPECT_DOUBLE_EQ(run_state.control_point[2], 3.0);
}

TEST_F(PluginDriveTest, ADeclinedLoadKeepsTheWorkWithoutAMessage) {
  app_state.english_ui = 1;  // the English lines
  const int nx = work_grid.nx;
  write_text("w.grd", "GRID 0 0 -10 20 10 0 1\n");
  write_text("other.grd", "not a grid\n");
  struct Case {
    const char* what;
    const char* file;
    int parameter;
    const char* trace;
  } cases[] = {
      {"PARAMETER refuses", "w.grd", 0, "PARAMETER"},
      {"a negative pitch", "other.grd", 1, "PARAMETER STARTPOINT GETWORKSIZE(0.0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset(loader());
    entry<void (*)(int, int, double, double, double)>(loader(), "kvtest_configure")(c.parameter, 0, 0, 0, 0);
    // A command-line load that the module declined counts as failed.
    EXPECT_EQ(load(c.file), 1);
    EXPECT_EQ(trace(loader()), c.trace);
    EXPECT_NE(log().find(std::string(c.file) + " - the work-load plug-in did not load the file"), std::string::npos)
        << log();
    EXPECT_EQ(work_grid.nx, nx);
    for (const auto& m : headless_record.message_boxes) ADD_FAILURE() << m.caption << ": " << m.text;
    headless_record.message_boxes.clear();
  }
}

TEST_F(PluginDriveTest, ATiltedPluginLoadTurnsTheWorkThroughATemporaryModelFile) {
  write_text("w.grd", "GRID 0 0 -10 20 10 0 1\n");
  tilt_load_options.axis = 0;
  tilt_load_options.angle_deg = 90;
  tilt_load_options.sin_angle = 1;
  tilt_load_options.cos_angle = 0;
  ASSERT_EQ(load("w.grd", CMD_WORK_LOAD_TILTED), 0);
  // Turned about X by 90 degrees: the 10 mm of Y become the height.
  EXPECT_NEAR(work_grid.top_z - work_grid.bottom_z, 10.0, 1.0);
  EXPECT_FALSE(plat_file_exists(path("###furitmp###.dmf")));
  EXPECT_EQ(tilt_load_options.active, 0);
}

TEST_F(PluginDriveTest, TheSaverGetsTheReferenceModelAndMaySetTheSaveLevel) {
  use("offsets");
  ASSERT_NE(saver(), nullptr);
  ASSERT_NE(plugin_registry.save.get_basic_model[0], nullptr);
  run_driver_window();
  // No reference shape: the interactive save cannot give the module its model.
  app_state.reference_path.clear();
  work_free_model_grid();
  startup_options.save_path = path("m.grd");
  last_save_format = 7;
  // The unattended save ends silently.
  EXPECT_EQ(send(CMD_WORK_SAVE, 7), 0);
  EXPECT_TRUE(headless_record.message_boxes.empty());
  EXPECT_FALSE(plat_file_exists(path("m.grd")));
  // With a reference model file the module receives its heights, read again.
  ASSERT_EQ(file_save_dmf(path("ref.dmf")), DMF_SAVED);
  app_state.reference_path = path("ref.dmf");
  entry<void (*)(int, int)>(saver(), "kvtest_configure")(1, 3);
  reset(saver());
  entry<void (*)(int, int)>(saver(), "kvtest_configure")(1, 3);
  model_file_settings.save_level = 1;
  EXPECT_EQ(send(CMD_WORK_SAVE, 7), 1);
  EXPECT_EQ(trace(saver()), "PARAMETER GETBASICMODEL GETSAVELEVEL(1) SAVEWORK(201,161)");
  EXPECT_FLOAT_EQ(entry<float (*)()>(saver(), "kvtest_model_first")(), 0.0f);
  EXPECT_EQ(model_file_settings.save_level, 3);
  EXPECT_TRUE(plat_file_exists(path("m.grd")));
}

TEST_F(PluginDriveTest, AnInteractiveSaveWithoutAReferenceAsksForOne) {
  use("offsets");
  headless_file_dialog_reset();
  run_driver_window();
  app_state.reference_path.clear();
  work_free_model_grid();
  model_file_settings.work_dir = dir.path();
  headless_file_dialogs.answers.push_back({true, "nomodel", 7});
  EXPECT_EQ(send(CMD_WORK_SAVE), 0);
  ASSERT_EQ(headless_record.message_boxes.size(), 1u);
  EXPECT_EQ(headless_record.message_boxes[0].text, "Please select!");
  EXPECT_EQ(headless_record.message_boxes[0].caption, "Basic Model");
  EXPECT_FALSE(plat_file_exists(path("nomodel.grd")));
  headless_file_dialog_reset();
}

TEST_F(PluginDriveTest, AMissingSimulationModuleOfABatchRunIsNamedInTheRunLog) {
  app_state.english_ui = 1;  // the English lines
  app_state.nc_path = "box_sample.nc";
  app_state.nc_selected = 1;
  startup_options.batch_run_state = 5;
  send(CMD_SIM_PLUGIN_2);
  EXPECT_NE(log().find("box_sample.nc - the simulation plug-in of slot 2 is not loaded"), std::string::npos) << log();
}

TEST_F(PluginDriveTest, AMissingSaverIsNamedInTheRunLog) {
  app_state.english_ui = 1;  // the English lines
  startup_options.save_path = path("x.grd");
  // Format 8: the second save slot holds no module.
  EXPECT_EQ(send(CMD_WORK_SAVE, 8), 0);
  EXPECT_NE(log().find("x.grd - the work-save plug-in of format 8 is not loaded"), std::string::npos) << log();
  EXPECT_FALSE(plat_file_exists(path("x.grd")));
}

TEST_F(PluginDriveTest, ReferenceAndMergeModelsAreReadByTheLoader) {
  // The work: 100 x 80 at pitch 0.5, top 0. A model on the work's grid is
  // filled directly; one on another grid is resampled.
  write_text("same.grd", "GRID 0 0 -30 100 80 -2 0.5\n");
  write_text("coarse.grd", "GRID 0 0 -30 100 80 -4 2\n");
  struct Case {
    const char* file;
    float height;
  } cases[] = {{"same.grd", -2.0f}, {"coarse.grd", -4.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    reset(loader());
    float* grid = nullptr;
    ASSERT_EQ(file_load_basic_model(0, path(c.file), &grid), 1);
    EXPECT_EQ(basic_model.source_kind, MODEL_SOURCE_PLUGIN_1);
    ASSERT_NE(grid, nullptr);
    EXPECT_FLOAT_EQ(grid[0], c.height);
    EXPECT_FLOAT_EQ(grid[work_grid.cell_count / 2], c.height);
    EXPECT_NE(trace(loader()).find("LOADWORK"), std::string::npos);
  }
  // The merge command lowers the work to a plug-in model.
  startup_options.merge_path = path("coarse.grd");
  send(CMD_WORK_MERGE, -1);
  EXPECT_FLOAT_EQ(run_driver_height_at(50, 40), -4.0f);
  EXPECT_EQ(work_grid.state, WORK_CHANGED);
  // A file that no module reads is a failed load, not an empty model.
  write_text("model.xyz", "1 2 3\n");
  EXPECT_EQ(file_load_basic_model(0, path("model.xyz"), nullptr), 0);
  EXPECT_EQ(basic_model.source_kind, MODEL_SOURCE_NONE);
  EXPECT_FALSE(headless_record.message_boxes.empty());
}

TEST_F(PluginDriveTest, TheCommandLineConsultsTheModulesSuffixes) {
  struct Case {
    const char* text;
    const char* work, *reference, *merge, *save;
    int save_format, mod_slot;
  } cases[] = {
      {"w.grd -Xkvmod -O out.grd", "w.grd", "", "", "out.grd", 7, 1},
      {"-D w.grd -XKVMOD -O out.grd", "w.grd", "", "", "out.grd", 7, 1},
      {"-D w -Xkvmod -O out", "w.DMF", "", "", "out.DMF", 1, 1},
      {"-D w.dmf -K ref.grd -XAL m.grd -O r.dmf", "w.dmf", "ref.grd", "m.grd", "r.dmf", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    startup_options = StartupOptions{};
    app_state = AppState{};
    app_parse_command_line(c.text);
    EXPECT_TRUE(startup_options.rejected.empty());
    EXPECT_EQ(app_state.work_path, c.work);
    EXPECT_EQ(app_state.reference_path, c.reference);
    EXPECT_EQ(startup_options.merge_path, c.merge);
    EXPECT_EQ(startup_options.save_path, c.save);
    EXPECT_EQ(startup_options.save_format, c.save_format);
    EXPECT_EQ(startup_options.mod_plugin_slot, c.mod_slot);
    EXPECT_EQ(app_state.automatic_mode, 1);
  }
  // A module file that is not loaded is still the job asked for: it runs and
  // says that it could not be done.
  startup_options = StartupOptions{};
  app_state = AppState{};
  app_parse_command_line("-D w.grd -Xkvmod2 -O out.grd");
  EXPECT_EQ(startup_options.mod_plugin_slot, APP_MOD_PLUGIN_MISSING);
  EXPECT_EQ(app_mod_plugin_missing_name, "libkvmod2.so");
}

TEST_F(PluginDriveTest, AModificationNamedOnTheCommandLineRunsAndAMissingOneIsLogged) {
  write_text("w.grd", "GRID 0 0 -10 20 10 0 1\n");
  ASSERT_EQ(load("w.grd"), 0);
  // The startup driver sends 32910 + the slot.
  send(CMD_WORK_MOD_PLUGIN_1);
  EXPECT_FLOAT_EQ(work_layers.z[0], -1.0f);
  startup_options = StartupOptions{};
  app_parse_command_line("-D w.grd -Xkvmod3 -O out.grd");
  ASSERT_EQ(startup_options.mod_plugin_slot, APP_MOD_PLUGIN_MISSING);
  app_state.work_path = path("w.grd");
  send(CMD_WORK_MOD_PLUGIN_1 - 1 + APP_MOD_PLUGIN_MISSING);
  EXPECT_EQ(startup_options.save_format, 0);  // the unmodified work is not saved as the result
  EXPECT_FLOAT_EQ(work_layers.z[0], -1.0f);
  // The job was not done: the run log says why and the exit code will say so.
  EXPECT_NE(log().find("libkvmod3.so"), std::string::npos) << log();
  EXPECT_EQ(startup_options.job_failed, 1);
}

TEST_F(PluginDriveTest, AReaderSuppliesTheProgramItsTotalAndItsPathColours) {
  ASSERT_NE(plugin_registry.read.module[0], nullptr);
  write_text("part.cls", "reader input\n");
  run_driver_window();
  // The command-line selection chooses the reader by the suffix.
  startup_options.nc_given = 1;
  startup_options.work_given = 1;  // keep the box: no fitting
  app_state.nc_path = "part.cls";
  send(CMD_NC_SELECT);
  startup_options = StartupOptions{};
  ASSERT_EQ(plugin_registry.read.active_reader, 0);
  EXPECT_EQ(app_state.nc_path, "part.cls");
  app_state.progress_on = 1;
  send(CMD_RUN_TOOL_TIP_PATH);
  run_driver_pump();
  void* reader = plugin_registry.read.module[0];
  EXPECT_EQ(entry<int (*)()>(reader, "kvtest_total_calls")(), 1);
  EXPECT_EQ(std::string(entry<const char* (*)()>(reader, "kvtest_total_path")()), "part.cls");
  // The total is the reader's block count; every call of its PATH counts one
  // (the three elements and the call that ends the program).
  EXPECT_EQ(progress_state.total, 3u);
  EXPECT_EQ(progress_state.done, 4u);
  // The last element came in colour 2: the tool-tip path is drawn in the
  // reader's third colour.
  EXPECT_EQ(nc_plugin_element.colour, 2);
  plugin_registry.read.active_reader = 0;
  EXPECT_EQ(app_reader_path_pens(), &gdi_objects.reader_path_pens[0][2]);
  // Colour indexes the reader did not give fall back to the tool-tip pens.
  nc_plugin_element.colour = 10;
  EXPECT_EQ(app_reader_path_pens(), nullptr);
  // A program without the reader's suffix goes back to the built-in source.
  plugin_choose_reader("t.nc");
  EXPECT_EQ(plugin_registry.read.active_reader, -1);
}

TEST_F(PluginDriveTest, TheCheckPassReadsTheReadersProgramToFitTheWork) {
  write_text("part.cls", "reader input\n");
  run_driver_window();
  startup_options.nc_given = 1;
  startup_options.batch_run_state = 1;  // fit without a question
  app_state.nc_path = "part.cls";
  send(CMD_NC_SELECT);
  startup_options = StartupOptions{};
  EXPECT_EQ(nc_alarm.code, 0);
  // The reader's three feed moves run along X from 1 to 3 at Y 0, the first
  // from the start at X 0: the work is fitted around them from there.
  EXPECT_NEAR(work_grid.origin_x, 0.0 - define_settings.work_margin[0], 1e-9);
  EXPECT_NEAR(work_grid.max_x, 3.0 + define_settings.work_margin[0], work_grid.pitch);
  EXPECT_EQ(current_tool.temporary, 1);  // the reader's tool
  EXPECT_FLOAT_EQ(current_tool.tool.diameter, 6.0f);
}

TEST_F(PluginDriveTest, TheNcCommunicationSwitchGoesThroughTheWindowProcedure) {
  ASSERT_NE(plugin_registry.nccom.module, nullptr);
  run_driver_window();
  app_state.nc_path = path("t.nc");
  write_text("t.nc", "%\nT7\nM30\n%\n");
  ASSERT_EQ(plugin_registry.nccom_enabled, 1);
  send(CMD_TOGGLE_NCCOM_PLUGIN);
  EXPECT_EQ(plugin_registry.nccom_enabled, 0);
  EXPECT_EQ(current_tool.temporary, 0);
  // Switched on again: the module gives the tool of the whole program.
  send(CMD_TOGGLE_NCCOM_PLUGIN);
  EXPECT_EQ(plugin_registry.nccom_enabled, 1);
  EXPECT_EQ(current_tool.temporary, 1);
  EXPECT_FLOAT_EQ(current_tool.tool.diameter, 10.0f);
  // A new NC selection drops that tool before it asks again.
  plugin_registry.nccom_enabled = 0;
  app_plugin_nc_selected();
  EXPECT_EQ(current_tool.temporary, 0);
}

TEST_F(PluginDriveTest, TheEditorModuleFollowsTheSelectionAndIsDrivenDuringTheRun) {
  ASSERT_NE(editor(), nullptr);
  editor_state.kind = EDITOR_PLUGIN;  // as the settings reader sets it for a module with EXECPROGRAM
  editor_settings.program = "";
  editor_settings.option = "%1";
  editor_settings.select_open = 1;
  run_driver_window();
  reset(editor());
  startup_options.nc_given = 1;
  startup_options.work_given = 1;
  app_state.nc_path = "box_sample.nc";
  send(CMD_NC_SELECT);
  startup_options = StartupOptions{};
  EXPECT_EQ(trace(editor()), "FINDWINDOW(box_sample.nc)");
  EXPECT_EQ(editor_state.window_found, 1);
  EXPECT_EQ(editor_state.can_jump, 1);
  EXPECT_EQ(editor_following(), 1);
  reset(editor());
  send(CMD_RUN_SHOW_RESULT);
  run_driver_pump();
  // The caret goes to the top with the first line and down with the run
  // (while the look-ahead buffer is empty).
  const std::string t = trace(editor());
  EXPECT_EQ(t.substr(0, 18), "TOP(99,1) DOWN(2) ") << t;
  int downs = 0, last = 1;
  for (size_t at = t.find("DOWN("); at != std::string::npos; at = t.find("DOWN(", at + 1)) {
    const int line = std::atoi(t.c_str() + at + 5);
    EXPECT_GT(line, last) << t;
    last = line;
    ++downs;
  }
  EXPECT_GT(downs, 3) << t;
  // Showing a line and closing go to the module.
  reset(editor());
  editor_jump_to_line(EDITOR_PLUGIN, 4, 40);
  editor_close(EDITOR_PLUGIN);
  EXPECT_EQ(trace(editor()), "JUMP(4) EXIT(99)");
}

TEST_F(PluginDriveTest, TheOffsetEntriesArePreferredAndAKnownEditorUnloadsTheModule) {
  use("offsets");
  ASSERT_NE(editor(), nullptr);
  reset(editor());
  progress_state.done = 77;
  editor_move_caret(EDITOR_PLUGIN, 3);
  editor_jump_to_line(EDITOR_PLUGIN, 3, 123);
  EXPECT_EQ(trace(editor()), "DOWN2(77) JUMP2(123)");
  // A program the bridge knows itself: the module steps aside.
  struct Case {
    const char* program;
    int kind;
  } cases[] = {{"/opt/tools/TeraPad.exe", EDITOR_TERAPAD}, {"notepad", EDITOR_PLAIN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    use("offsets");
    ASSERT_NE(editor(), nullptr);
    editor_state.kind = EDITOR_PLUGIN;
    editor_settings.program = c.program;
    app_state.nc_path = path("t.nc");
    editor_launch(0);
    EXPECT_EQ(plugin_registry.editor.module, nullptr);
    EXPECT_EQ(editor_state.kind, c.kind);
    EXPECT_EQ(editor_can_jump(EDITOR_PLAIN), 0);
  }
}

TEST_F(PluginDriveTest, AReaderWithAStartPointPresetsTheOptimisedProgram) {
  write_text("part.cls", "reader input\n");
  plat_set_spawn_allowed(false);
  plugin_choose_reader("part.cls");
  ASSERT_EQ(plugin_registry.read.active_reader, 0);
  ASSERT_TRUE(plugin_active_reader_has_start_point());
  app_state.automatic_mode = 1;  // no optimisation dialog
  run_driver_start("part.cls", 6);  // the optimised run
  run_driver_pump();
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  // The reader's first element presets the start instead of moving.
  const std::string out = read_text(opt_writer.optnc_path);
  EXPECT_NE(out.find("G92"), std::string::npos) << out;
  // The start point of the reader is where the run began.
  EXPECT_EQ(plugin_tool_state.has_start_point, 1);
  EXPECT_DOUBLE_EQ(plugin_tool_state.start_point[2], 50.0);
}

TEST_F(PluginDriveTest, TheOptimisedOutputOpensInTheEditorsAtTheEndOfTheRun) {
  plat_set_spawn_allowed(false);
  app_state.automatic_mode = 1;  // no optimisation dialog; nothing is started
  const OptimizeSettings saved_optimize = optimize_settings;
  const EditorSettings saved_editor = editor_settings;
  editor_settings.program = "nc-editor";
  editor_settings.mon_editor = "data-viewer";
  struct Case {
    int opt_nc, cut_data;
    const char* program;
    bool cut_data_file;
  } cases[] = {
      {2, 0, "nc-editor", false},
      {2, 2, "data-viewer", true},
      {1, 4, "data-viewer", true},
      {1, 1, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.opt_nc) + "/" + std::to_string(c.cut_data));
    optimize_settings.opt_nc = c.opt_nc;
    optimize_settings.cut_data = c.cut_data;
    editor_state.last_arguments.clear();
    run_program("G90 G54\nT1 M06\nG00 X-10. Y40. Z5.\nG01 Z-0.5 F300.\nX110.\nM30\n", 6);
    run_driver_pump();
    ASSERT_EQ(run_state.run_mode, RUN_IDLE);
    if (!*c.program) {
      EXPECT_TRUE(editor_state.last_arguments.empty());
      continue;
    }
    ASSERT_EQ(editor_state.last_arguments.size(), 2u);
    EXPECT_EQ(editor_state.last_arguments[0], c.program);
    EXPECT_EQ(editor_state.last_arguments[1], c.cut_data_file ? opt_writer.cutdata_path : opt_writer.optnc_path);
  }
  optimize_settings = saved_optimize;
  editor_settings = saved_editor;
}

}  // namespace

// The offset-exchange module: its GET and PUT cells appear once it is loaded
// and has accepted the machine's name; a click on GET takes its offsets and
// writes them back to the controller file, a click on PUT hands them over;
// a write-back that fails is reported.
TEST_F(PluginDriveTest, TheSyncModulesCellsExchangeTheOffsets) {
  use("sync");
  ASSERT_NE(plugin_registry.sync.module, nullptr);
  void* sync = plugin_registry.sync.module;
  reset(sync);
  app_read_machine();
  EXPECT_EQ(trace(sync), "GETNAME(BRASK VMC-650)");
  EXPECT_EQ(panel_state.sync_get, 1);
  EXPECT_EQ(panel_state.sync_put, 1);
  const PlatWindow window = run_driver_window();
  auto click = [&](const PanelRect& r) {
    plat_send_message(window, PLAT_WM_LBUTTONDOWN, 0, plat_make_lparam(r.left + 2, r.top + 2));
    plat_send_message(window, PLAT_WM_LBUTTONUP, 0, plat_make_lparam(r.left + 2, r.top + 2));
  };
  reset(sync);
  const std::string before = read_text(path("hanuc.ctl"));
  click(panel_layout.get);
  EXPECT_EQ(trace(sync), "GET(0.500,0.000)");  // D1 of the controller file reaches the module as [0]
  EXPECT_FLOAT_EQ(offset_memory.d_geometry[1], 5.5f);
  EXPECT_FLOAT_EQ(offset_memory.h_geometry[2], 7.25f);
  EXPECT_DOUBLE_EQ(controller_def.work_offset[1][0], 12.5);
  const std::string after = read_text(path("hanuc.ctl"));
  EXPECT_NE(after, before);
  EXPECT_NE(after.find("MEMORY D01= 5.500000"), std::string::npos);
  EXPECT_NE(after.find("MEMORY H02= 7.250000"), std::string::npos);
  // One rewrite: the backup is the file before the exchange.
  EXPECT_EQ(read_text(path("hanuc.ctl.bak")), before);
  EXPECT_TRUE(headless_record.message_boxes.empty());
  reset(sync);
  click(panel_layout.put);
  EXPECT_EQ(trace(sync), "PUT(5.500,12.500)");

  // A controller file that cannot be written: the values stay, the user is told.
  definition_files.ctl.path = path("gone/hanuc.ctl");
  click(panel_layout.get);
  ASSERT_EQ(headless_record.message_boxes.size(), 1u);
  EXPECT_EQ(headless_record.message_boxes[0].caption, "CTLファイル修正");
  EXPECT_NE(headless_record.message_boxes[0].text.find(path("gone/hanuc.ctl")), std::string::npos);
  definition_files.ctl.path = path("hanuc.ctl");

  // A machine the module refuses: no cells, and a click there calls nothing.
  write_text("refused.mtl", "NAME = REFUSED\n");
  definition_files.mtl.path = path("refused.mtl");
  app_read_machine();
  EXPECT_EQ(panel_state.sync_get, 0);
  EXPECT_EQ(panel_state.sync_put, 0);
  reset(sync);
  click(panel_layout.get);
  click(panel_layout.put);
  EXPECT_EQ(trace(sync), "");
}
