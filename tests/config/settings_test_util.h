// A fixture for the settings reader and writer: every record the settings
// touch starts from its initial state, the settings file is written into a
// fresh folder, and the reader runs from that folder with a program folder of
// its own.
#pragma once

#include <string>

#include "config/state.h"
#include "config/startup_options.h"
#include "config/scan.h"
#include "config/display.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "tests/test_util.h"
#include "view/view.h"
#include "work/work.h"

inline void reset_settings_records() {
  settings = Settings{};
  app_state = AppState{};
  app_system_info = AppSystemInfo{};
  run_state = RunState{};
  startup_options = StartupOptions{};
  definition_files = DefinitionFiles{};
  work_grid = WorkGrid{};
  work_layers = WorkLayers{};
  pitch_settings = PitchSettings{};
  cut_pool = CutPool{};
  offset_job = OffsetJob{};
  work_settings = WorkSettings{};
  view_settings = ViewSettings{};
  view_state = ViewState{};
  view_light = ViewLight{};
  display_options = DisplayOptions{};
  panel_layout = PanelLayout{};
  status_line_mode = STATUS_NO_PROGRAM;
  color_set = ColorSet{};
  edited_colours = EditedColours{};
  tool_table.count = 200;
}

// One key of one section with its value (nullptr: the key is absent) and the
// field value that must result.
struct KeyCase {
  const char* section;
  const char* key;
  const char* value;
  double expected;
  double (*get)();
};

struct TextCase {
  const char* section;
  const char* key;
  const char* value;
  const char* expected;
  std::string (*get)();
};

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_settings_records(); }
  void TearDown() override { cfg_free_tool_table(); }

  // The folder the program runs from and the program's own folder.
  std::string work_dir() const { return dir_.path() + "work/"; }
  std::string program_dir() const { return dir_.path() + "bin/"; }
  std::string program_file() const { return program_dir() + "milvex"; }

  void make_dirs() {
    std::filesystem::create_directories(work_dir());
    std::filesystem::create_directories(program_dir());
  }

  // Runs the reader from the work folder and takes what it read into the
  // view and the work, as the start-up does.
  void read_settings() {
    make_dirs();
    ScopedCwd cwd(work_dir());
    work_settings.pitch = work_grid.pitch;  // a pitch set before wins over PITCH(WORK)
    cfg_read_ini_for(program_file());
    view_apply_settings();
    work_apply_settings();
  }

  // Writes text as milvex.ini in the work folder and reads it.
  void read(const std::string& text) {
    make_dirs();
    write_text(work_dir() + "milvex.ini", text);
    read_settings();
  }

  // Each case on a fresh start: a file holding just that key.
  template <class Case>
  void read_case(const Case& c) {
    cfg_free_tool_table();
    reset_settings_records();
    std::string text = std::string("; case\r\n[") + c.section + "]\r\n";
    if (c.value) text += std::string(c.key) + "=" + c.value + "\r\n";
    read(text);
  }

  void check(const KeyCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const KeyCase& c = cases[i];
      SCOPED_TRACE(std::string("[") + c.section + "] " + c.key + " = " + (c.value ? c.value : "(absent)"));
      read_case(c);
      EXPECT_DOUBLE_EQ(c.get(), c.expected);
    }
  }

  void check(const TextCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const TextCase& c = cases[i];
      SCOPED_TRACE(std::string("[") + c.section + "] " + c.key + " = " + (c.value ? c.value : "(absent)"));
      read_case(c);
      EXPECT_EQ(c.get(), c.expected);
    }
  }

  template <size_t N>
  void check(const KeyCase (&cases)[N]) { check(cases, N); }
  template <size_t N>
  void check(const TextCase (&cases)[N]) { check(cases, N); }

  TempDir dir_;
};

// Field getters for the case tables.
#define FIELD(expr) [] { return static_cast<double>(expr); }
#define TEXT(expr) [] { return std::string(expr); }
