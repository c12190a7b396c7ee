// The start-up's settings read: the panel and the status line start afresh,
// and what the file says reaches the view's and the work's records.
#include "app/start/read_settings.h"

#include <gtest/gtest.h>

#include "tests/config/settings_test_util.h"

namespace {

class ReadSettingsTest : public SettingsTest {
 protected:
  void start_up(const std::string& text) {
    make_dirs();
    write_text(work_dir() + "milvex.ini", text);
    ScopedCwd cwd(work_dir());
    app_read_settings_for(program_file());
  }
};

TEST_F(ReadSettingsTest, PanelStatusLineViewAndWorkStartFromTheFile) {
  status_line_mode = STATUS_MESSAGE;
  view_state.perspective = 1;
  start_up("[Define]\nANGLE-A=30\nPERSPECTIVE=OFF\nPITCH(WORK)=0.5\nOFFSET VALUE=-2\n"
           "[DMFdata]\nINITIAL SIZE=(1,2,3,40,50,60)\nDATA_LEVEL=4\n");
  EXPECT_EQ(status_line_mode, STATUS_NO_PROGRAM);
  EXPECT_EQ(panel_layout.go.left, 55);
  EXPECT_EQ(panel_layout.extent_value[5].bottom, 438);
  EXPECT_EQ(panel_layout.status_text.left, 220);
  EXPECT_FLOAT_EQ(view_state.azimuth_deg, 30.0f);
  EXPECT_FLOAT_EQ(view_state.home_azimuth_deg, 30.0f);
  EXPECT_EQ(view_state.perspective, 0);
  EXPECT_DOUBLE_EQ(work_grid.pitch, 0.5);
  EXPECT_DOUBLE_EQ(work_grid.box_min[1], 2);
  EXPECT_DOUBLE_EQ(work_grid.box_max[2], 60);
  EXPECT_EQ(work_layers.keep_lines, 0);
  EXPECT_EQ(work_layers.keep_backup, 0);
  EXPECT_FLOAT_EQ(offset_job.amount, -2.0f);
}

// What the command line set before the read stays: its pitch, box and offset.
TEST_F(ReadSettingsTest, TheCommandLineWinsOverTheFile) {
  work_grid.pitch = 2.0;
  startup_options.box_given = 1;
  work_grid.box_max[0] = 7;
  startup_options.offset_mode = 1;
  offset_job.amount = 3.0f;
  start_up("[Define]\nPITCH(WORK)=0.5\nPITCH(MOVE)=AUTO 2\nOFFSET VALUE=-2\n[DMFdata]\nINITIAL SIZE=(0,0,0,50,50,10)\n");
  EXPECT_DOUBLE_EQ(work_grid.pitch, 2.0);
  EXPECT_DOUBLE_EQ(pitch_settings.edit_pitch, 0);
  EXPECT_DOUBLE_EQ(pitch_settings.move_step, 4.0);  // the factor on the command line's pitch
  EXPECT_DOUBLE_EQ(work_grid.box_max[0], 7);
  EXPECT_DOUBLE_EQ(work_grid.box_max[1], 0);
  EXPECT_FLOAT_EQ(offset_job.amount, 3.0f);
}

}  // namespace
