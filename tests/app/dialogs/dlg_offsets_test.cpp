// The offset and coordinate tables with a controller file in a test folder,
// and the difference, merge, thin, version and command-bar dialogs.
#include <filesystem>

#include "config/controller.h"
#include "config/scan.h"
#include "config/settings.h"
#include "nc/nc.h"
#include "app/services/osinfo.h"
#include "platform/files.h"
#include "platform/system.h"
#include "tests/app/dialogs/dlg_test_util.h"
#include "tests/test_util.h"
#include "view/view.h"
#include "work/work.h"
#include "nc/controller_apply.h"

namespace {

// Runs dialogs by their number with a scripted user and checks what OK, Cancel and refused input
// do to the settings in memory. The table tests go round a full circle: a controller file is
// written into a temporary folder, parsed into global tables, edited through the dialog, and then
// compared as text with what OK wrote back. The file has to be parsed before the dialog opens,
// because the dialog shows the tables in memory. The second fixture covers dialogs that work on
// settings and the work grid, plus modeless windows that the tests create and message directly.
class TableDialogs : public DialogFixture {
 protected:
  TableDialogs() : cwd_(dir_.path()) {}
  void SetUp() override {
    DialogFixture::SetUp();
    controller_def = ControllerDef{};
    offset_memory = OffsetMemory{};
    // With this flag on, OK writes the file back; the test that switches it off expects the values
    // to change in memory alone.
    modify_ctl_file = 1;
    // Kind 0 shows the D table and kind 1 the H table.
    app_offset_table_kind = 0;
    definition_files.ctl = DefinitionFile{};
    path_ = dir_ / "test.ctl";
    definition_files.ctl.path = path_;
  }
  // Can be called repeatedly to replace file and tables. A failed ASSERT in here leaves this
  // helper but not the calling test, which would then go on with a table that was not loaded.
  void read_ctl(const std::string& text) {
    write_text(path_, text);
    nc_read_controller();
    ASSERT_EQ(definition_files.ctl.state, DEF_LOADED);
  }

  // The order of these members matters: dir_ is built first because cwd_ takes its path, and
  // destruction runs the other way round, so the working folder is given up before the directory
  // goes.
  TempDir dir_;
  ScopedCwd cwd_;
  std::string path_;
};

// Two values per line, geometry then wear. The type-A test below has a single value instead.
const char* const type_c_file = "NAME(MAX20) = TEST\nMEMORY D01= 5.000000,0.100000\nMEMORY H01= 100.000000,0.000000\n";

TEST_F(TableDialogs, OffsetTableOkWritesTheMemoryLines) {
  read_ctl(type_c_file);
  // A page has 20 rows, and the control numbers run in step: labels from 1071, geometry from 1091,
  // wear from 1111. Row 2 of page 1 is therefore 1092, which is D02.
  EXPECT_EQ(run(234, [](PlatWindow d) {
              EXPECT_EQ(text(d, 1071), "D01");
              EXPECT_EQ(text(d, 1091), "    5.000");
              EXPECT_EQ(text(d, 1111), "    0.100");
              plat_dlg_user_edit(d, 1092, "2.5");
              // Page 2 (21..40): the edits of page 1 are kept across the change.
              plat_dlg_user_select(d, 1070, 1);
              EXPECT_EQ(text(d, 1071), "D21");
              // The same control as D01's wear on page 1; after the page change it belongs to D21,
              // so entry = 20 * page + row.
              plat_dlg_user_edit(d, 1111, "0.05");
              ok(d);
            }),
            1);
  EXPECT_FLOAT_EQ(offset_memory.d_geometry[2], 2.5f);
  EXPECT_FLOAT_EQ(offset_memory.d_wear[21], 0.05f);
  // Lines already in the file keep their place and changed entries without a line are appended.
  // Such a line carries both values, so D21 gets a geometry of 0 next to its wear.
  EXPECT_EQ(read_text(path_),
            "NAME(MAX20) = TEST\nMEMORY D01= 5.000000,0.100000\nMEMORY H01= 100.000000,0.000000\n"
            "MEMORY D02= 2.500000,0.000000\nMEMORY D21= 0.000000,0.050000\n");
}

// A bare offset line ("D05 1.5", read as D5) is the table's line like a
// MEMORY line: clearing D5 removes it, so the value does not come back at the
// next start; setting D5 replaces it instead of adding a second line.
TEST_F(TableDialogs, OffsetTableRewritesBareOffsetLines) {
  read_ctl("NAME(MAX20) = TEST\nD05 1.5\nH05 9\n");
  run(234, [](PlatWindow d) {
    EXPECT_EQ(text(d, 1075), "D05");
    EXPECT_EQ(text(d, 1095), "    1.500");
    plat_dlg_user_edit(d, 1095, "2");
    ok(d);
  });
  // Only the D table was edited, so the bare H05 line keeps its original form.
  EXPECT_EQ(read_text(path_), "NAME(MAX20) = TEST\nMEMORY D05= 2.000000,0.000000\nH05 9\n");
  run(234, [](PlatWindow d) {
    plat_dlg_user_edit(d, 1095, "0");
    ok(d);
  });
  EXPECT_EQ(read_text(path_), "NAME(MAX20) = TEST\nH05 9\n");
  // Reading the file again proves the point: D5 is 0 from the file itself and not merely from the
  // memory the dialog had set.
  nc_read_controller();
  EXPECT_FLOAT_EQ(offset_memory.d_geometry[5], 0.0f);
  EXPECT_FLOAT_EQ(offset_memory.h_geometry[5], 9.0f);
}

TEST_F(TableDialogs, OffsetTableWithoutChangeOrWithoutTheFlagKeepsTheFile) {
  read_ctl(type_c_file);
  run(234, [](PlatWindow d) { ok(d); });
  EXPECT_EQ(read_text(path_), type_c_file);
  // No backup either: an OK without a change must not touch the file at all.
  EXPECT_FALSE(plat_file_exists(path_ + ".bak"));

  // The flag switches at once, also when the dialog is then cancelled.
  run(234, [](PlatWindow d) {
    plat_dlg_user_click(d, 1131);
    cancel(d);
  });
  EXPECT_EQ(modify_ctl_file, 0);
  app_offset_table_kind = 1;
  run(234, [](PlatWindow d) {
    EXPECT_EQ(text(d, 1071), "H01");
    EXPECT_FALSE(checked(d, 1131));
    plat_dlg_user_edit(d, 1091, "120");
    ok(d);
  });
  EXPECT_FLOAT_EQ(offset_memory.h_geometry[1], 120.0f);
  EXPECT_EQ(read_text(path_), type_c_file);
}

TEST_F(TableDialogs, OffsetTableCancelChangesNothing) {
  read_ctl(type_c_file);
  EXPECT_EQ(run(234, [](PlatWindow d) {
              plat_dlg_user_edit(d, 1091, "9");
              cancel(d);
            }),
            0);
  EXPECT_FLOAT_EQ(offset_memory.d_geometry[1], 5.0f);
  EXPECT_EQ(read_text(path_), type_c_file);
}

// The table has entries 1 to 999 in pages of 20, which makes 50 pages. The list shows first
// entries, 20 * index + 1, so item 4 is 81 and item 49 is 981. The last page would end at 1000,
// hence its row 20 is blank and disabled.
TEST_F(TableDialogs, OffsetTableTypeAHasNoWearAndTheLastPageStopsAt999) {
  read_ctl("TOOL OFFSET MEMORY = A\nMEMORY D01= 5\n");
  // A leftover wear value must neither be shown nor be cleared by OK; the check after the dialog
  // finds it unchanged.
  offset_memory.d_wear[1] = 0.25f;  // not part of a type-A table
  run(234, [](PlatWindow d) {
    EXPECT_FALSE(enabled(d, 1111));
    EXPECT_EQ(text(d, 1111), "");
    EXPECT_EQ(plat_dlg_item_count(d, 1070), 50);
    EXPECT_EQ(plat_dlg_control(d, 1070)->items[4], "81");
    EXPECT_EQ(plat_dlg_control(d, 1070)->items[5], "101");
    plat_dlg_user_select(d, 1070, 49);
    EXPECT_EQ(text(d, 1071), "D981");
    EXPECT_EQ(text(d, 1089), "D999");
    // Label, geometry and wear of row 20, the row that would be entry 1000.
    for (int id : {1090, 1110, 1130}) {
      SCOPED_TRACE(id);
      EXPECT_EQ(text(d, id), "");
      EXPECT_FALSE(enabled(d, id));
    }
    // Row 19 of the last page: 1091 + 18 = 1109, and 981 + 18 = 999.
    plat_dlg_user_edit(d, 1109, "7");  // D999
    ok(d);
  });
  EXPECT_FLOAT_EQ(offset_memory.d_geometry[999], 7.0f);
  EXPECT_FLOAT_EQ(offset_memory.d_wear[1], 0.25f);
  EXPECT_EQ(read_text(path_), "TOOL OFFSET MEMORY = A\nMEMORY D01= 5.000000\nMEMORY D999= 7.000000\n");
}

// Text that is no number and a number too large for a double both count as 0. D01 changes from 5
// to 0 and its line is rewritten, while D02 was 0 before, so no line is added for it.
TEST_F(TableDialogs, OffsetTableReadsNonNumbersAsZero) {
  read_ctl(type_c_file);
  run(234, [](PlatWindow d) {
    plat_dlg_user_edit(d, 1091, "abc");
    plat_dlg_user_edit(d, 1092, "1e999");
    ok(d);
  });
  EXPECT_FLOAT_EQ(offset_memory.d_geometry[1], 0.0f);
  EXPECT_FLOAT_EQ(offset_memory.d_geometry[2], 0.0f);
  EXPECT_EQ(read_text(path_), "NAME(MAX20) = TEST\nMEMORY D01= 0.000000,0.100000\nMEMORY H01= 100.000000,0.000000\n");
}

// FANUC entries 1 to 6 carry the names G54 to G59, and later ones are counted as P from 1, so
// entry 7 is P1 and entry 10 is P4. The other dialect shows the bare entry number.
TEST_F(TableDialogs, CoordinateLabelsByDialect) {
  struct Case {
    const char* file;
    const char* row1;
    const char* row6;
    const char* row7;
    const char* row10;
  } cases[] = {{"PRODUCT = FANUC\n", "1(G54)", "6(G59)", "7(P1)", "10(P4)"},
               {"PRODUCT = OSP\n", "1", "6", "7", "10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    read_ctl(c.file);
    run(263, [&](PlatWindow d) {
      EXPECT_EQ(text(d, 1280), c.row1);
      EXPECT_EQ(text(d, 1285), c.row6);
      EXPECT_EQ(text(d, 1286), c.row7);
      EXPECT_EQ(text(d, 1289), c.row10);
      EXPECT_EQ(text(d, 1189), "X ");
      cancel(d);
    });
  }
}

TEST_F(TableDialogs, CoordinateExpressionAndWriteBack) {
  read_ctl("PRODUCT = FANUC\n");
  EXPECT_EQ(run(263, [](PlatWindow d) {
              plat_dlg_user_edit(d, 1290, "10+5");  // entry 1 (G54) X
              // The expression is evaluated when the field loses the focus: "10+5" turns into 15
              // in the number format of the table.
              plat_dlg_user_leave(d, 1290);
              EXPECT_EQ(text(d, 1290), "    15.000");
              plat_dlg_user_select(d, 1070, 1);  // entries 11..20
              EXPECT_EQ(text(d, 1280), "11(P5)");
              // Ten entries to a page and three fields to a row, so 1290, 1291 and 1292 are X, Y
              // and Z of the first row, here entry 11.
              plat_dlg_user_edit(d, 1292, "-2.5");  // entry 11 Z
              ok(d);
            }),
            1);
  // The first index is the entry number, counted from 1, and the second the axis from 0 to 2.
  EXPECT_DOUBLE_EQ(controller_def.work_offset[1][0], 15);
  EXPECT_DOUBLE_EQ(controller_def.work_offset[11][2], -2.5);
  EXPECT_EQ(read_text(path_), "PRODUCT = FANUC\nMEMORY G54= (15.000000,0.000000,0.000000)\n"
                              "MEMORY WK5= (0.000000,0.000000,-2.500000)\n");  // entry 11 is G54.1 P5

  const std::string before = read_text(path_);
  run(263, [](PlatWindow d) {
    plat_dlg_user_edit(d, 1291, "3");
    cancel(d);
  });
  EXPECT_DOUBLE_EQ(controller_def.work_offset[1][1], 0);
  EXPECT_EQ(read_text(path_), before);
}

// A write-back that cannot be done is told to the user; the values stay in memory.
TEST_F(TableDialogs, AFailedWriteBackIsReported) {
  struct Case {
    int dialog;
    int edit;
  } cases[] = {{234, 1091}, {263, 1290}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    // Writes the original text and loads it anew, so the second dialog does not start from values
    // the first one left in memory.
    read_ctl(type_c_file);
    const std::string temporary = plat_temporary_name(path_);
    std::filesystem::create_directory(temporary);  // the new file cannot be made
    // The record of message boxes keeps growing across the rows, so the check below compares with
    // the count before this dialog.
    const size_t boxes = headless_record.message_boxes.size();
    const int edit = c.edit;
    run(c.dialog, [edit](PlatWindow d) {
      plat_dlg_user_edit(d, edit, "7");
      ok(d);
    });
    EXPECT_EQ(read_text(path_), type_c_file);
    ASSERT_EQ(headless_record.message_boxes.size(), boxes + 1);
    EXPECT_EQ(headless_record.message_boxes.back().caption, app_text("Modify CTL-File", "CTLファイル修正"));
    EXPECT_NE(headless_record.message_boxes.back().text.find(path_), std::string::npos);
    // Has to go before the next row, whose create_directory would otherwise find the blocking
    // folder already there.
    std::filesystem::remove(temporary);
    if (c.dialog == 234) EXPECT_FLOAT_EQ(offset_memory.d_geometry[1], 7.0f);
    else EXPECT_DOUBLE_EQ(controller_def.work_offset[1][0], 7.0);
  }
}

class WorkDialogs : public DialogFixture {
 protected:
  // The starting values matter to the checks: a thin count of 5 must survive a refused OK, and
  // both edge switches begin set so that a click clears them.
  void SetUp() override {
    DialogFixture::SetUp();
    difference_settings = DifferenceSettings{};
    define_settings.thin_count = 5;
    define_settings.thin_add_edge[0] = define_settings.thin_add_edge[1] = 1;
    model_file_settings.save_level = 1;
    work_grid = WorkGrid{};
    interactive_merge_direction = 1;
  }
};

// Pens 1 to 7 are accepted; "0" and "8" are just outside and "x" is no number. A refusal stores
// nothing, so even the pen switch clicked beforehand remains 0 in the settings.
TEST_F(WorkDialogs, DifferencePaintRefusesABadPenNumber) {
  for (const char* pen : {"0", "8", "x"}) {
    SCOPED_TRACE(pen);
    std::string caption;
    run(271, [&](PlatWindow d) {
      EXPECT_FALSE(enabled(d, 1338));
      plat_dlg_user_click(d, 1337);
      EXPECT_TRUE(enabled(d, 1338));
      plat_dlg_user_edit(d, 1338, pen);
      ok_refused(d, &caption);
    });
    EXPECT_EQ(caption, "Warning");
    EXPECT_EQ(headless_record.message_boxes.back().text, "Pen No = 1-7");
    EXPECT_EQ(difference_settings.use_pen, 0);
  }
  EXPECT_EQ(run(271, [](PlatWindow d) {
              plat_dlg_user_click(d, 1337);
              plat_dlg_user_edit(d, 1338, "3");
              plat_dlg_user_click(d, 1323);
              plat_dlg_user_click(d, 1326);
              plat_dlg_user_click(d, 1352);
              plat_dlg_user_edit(d, 1324, "0.2");
              ok(d);
            }),
            1);
  const DifferenceSettings& s = difference_settings;
  EXPECT_EQ(s.pen, 3);
  EXPECT_EQ(s.use_pen, 1);
  EXPECT_EQ(s.sign, -1);
  EXPECT_EQ(s.along_normal, 1);
  EXPECT_EQ(s.recolour, 0);
  EXPECT_DOUBLE_EQ(s.margin, 0.2);
}

TEST_F(WorkDialogs, MergeDirectionIsKeptForTheProcess) {
  run(273, [](PlatWindow d) {
    plat_dlg_user_click(d, 1343);
    ok(d);
  });
  EXPECT_EQ(interactive_merge_direction, -1);
  // Reopening shows the stored direction; choosing the other one and cancelling must leave -1 in
  // place.
  run(273, [](PlatWindow d) {
    EXPECT_TRUE(checked(d, 1343));
    plat_dlg_user_click(d, 1342);
    cancel(d);
  });
  EXPECT_EQ(interactive_merge_direction, -1);
}

TEST_F(WorkDialogs, ThinPreviewAndCountCheck) {
  // These are last indexes and not counts: 100 and 10 describe a grid of 101 by 11 points.
  work_grid.last_col = 100;
  work_grid.last_row = 10;
  work_grid.top_z = 10;
  work_grid.bottom_z = 0;
  std::string caption;
  run(274, [&](PlatWindow d) {
    EXPECT_TRUE(plat_timer_exists(d, 1));
    plat_dlg_user_edit(d, 1000, "3");
    // The preview is computed on the timer and not on each edit, so the test sends a timer message
    // by hand before reading the sizes.
    plat_send_message(d, PLAT_WM_TIMER, 1);
    // nx' = 100/3 + 1 = 34, +1 with Add; ny' = 10/3 + 1 = 4, +1 -> 5.
    EXPECT_EQ(text(d, 1008), "868");  // 35 * 5 * 4 + 168
    plat_dlg_user_click(d, 1005);     // X end cut
    plat_send_message(d, PLAT_WM_TIMER, 1);
    EXPECT_EQ(text(d, 1008), "848");  // 34 * 5 * 4 + 168
    // r = ceil(10/3) + 1 = 5: ((34 + 5) * 5 + 170) * 30 + 152
    EXPECT_EQ(text(d, 1009), "11,102");
    // A count of 1 would thin nothing. The preview still shows the full size, but OK refuses it
    // and the stored count stays 5.
    plat_dlg_user_edit(d, 1000, "1");
    plat_send_message(d, PLAT_WM_TIMER, 1);
    EXPECT_EQ(text(d, 1008), "4,612");  // the full grid: 101 * 11 * 4 + 168
    ok_refused(d, &caption);
  });
  EXPECT_EQ(caption, "間引き数エラー");
  EXPECT_EQ(define_settings.thin_count, 5);

  run(274, [](PlatWindow d) {
    // Scroll code 0 is a step up: the field goes from the stored 5 to 6.
    plat_send_message(d, PLAT_WM_VSCROLL, 0);
    EXPECT_EQ(text(d, 1000), "6");
    plat_dlg_user_click(d, 1007);
    ok(d);
  });
  EXPECT_EQ(define_settings.thin_count, 6);
  EXPECT_EQ(define_settings.thin_add_edge[0], 1);
  EXPECT_EQ(define_settings.thin_add_edge[1], 0);
}

TEST_F(WorkDialogs, VersionWindowShowsTheEnvironment) {
  app_system_info.wheel_kind = 2;
  // Fills the system fields the window reads, so it must run before the dialog opens.
  app_describe_os(&app_system_info.os_code, &app_system_info.os_build, app_system_info.os_text);
  run(103, [](PlatWindow d) {
    EXPECT_EQ(text(d, 1088), "MILVEX2000");
    EXPECT_EQ(text(d, 1087), "(Wheel Type/NT)");
    EXPECT_EQ(text(d, 1279), "undefined ");
    // The running system, as it names itself (not a Windows stand-in).
    EXPECT_EQ(text(d, 1089), "OS: " + plat_os_description());
    EXPECT_EQ(text(d, 1089).find("Windows"), std::string::npos);
    EXPECT_TRUE(plat_timer_exists(d, 1));
    ok(d);
  });
}

TEST_F(WorkDialogs, CommandBarSendsKeysToTheMainWindow) {
  // Static so that the window procedure below can reach it without a capture; a lambda with
  // captures would not convert to a plain function pointer. Being static, it must be cleared
  // before use.
  static std::vector<uintptr_t> keys;
  keys.clear();
  PlatWindowDesc desc;
  desc.proc = [](PlatWindow, uint32_t m, uintptr_t w, intptr_t) -> intptr_t {
    if (m == PLAT_WM_KEYDOWN) keys.push_back(w);
    return 0;
  };
  app_state.main_window = plat_create_window(desc);
  PlatWindow bar = dlg_create_command_bar(app_state.main_window);
  ASSERT_NE(bar, 0);
  drag_state.skip_cursor_pick = 0;
  // The two buttons differ in a side effect: 216 sends '8' and sets the skip mark for the cursor
  // pick, while 220 sends 'B' and leaves the mark alone.
  plat_dlg_user_click(bar, 216);
  EXPECT_EQ(drag_state.skip_cursor_pick, 1);
  drag_state.skip_cursor_pick = 0;
  plat_dlg_user_click(bar, 220);
  EXPECT_EQ(drag_state.skip_cursor_pick, 0);
  EXPECT_EQ(keys, (std::vector<uintptr_t>{'8', 'B'}));
  // A click on the bar must hand the focus back, so that typed keys keep reaching the main window.
  EXPECT_EQ(plat_get_focus(), app_state.main_window);
}

TEST_F(WorkDialogs, OriginNoteShowsTheOffset) {
  work_placement.work_offset[0] = 0;
  // A modeless window, created directly and not through run(); it lives until it is clicked, as
  // the button-down message below shows.
  PlatWindow note = dlg_create_origin_info(owner_);
  ASSERT_NE(note, 0);
  EXPECT_EQ(text(note, 1049), "機械座標系と同一です。");
  plat_send_message(note, PLAT_WM_LBUTTONDOWN);
  EXPECT_FALSE(plat_is_window(note));
  // One axis away from zero is enough to change the text, and the Z field then shows the value.
  work_placement.work_offset[2] = -5;
  app_state.english_ui = 1;
  note = dlg_create_origin_info(owner_);
  EXPECT_EQ(text(note, 1049), "different from Machine One.");
  EXPECT_EQ(text(note, 1052), "   -5.000");
  nc_modal_state = NcModalState{};
  // The placement is global and was changed above, so it is put back for whatever test runs next.
  work_placement = WorkPlacementState{};
}

}  // namespace
