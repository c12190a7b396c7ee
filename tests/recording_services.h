// A recording stand-in for the shell's services: while a RecordingServices
// lives, the core's calls into the shell are kept in recorded_services
// instead of reaching the shell; the table is put back when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/services.h"

struct RecordedServices {
  struct SourceStart {
    PlatWindow window = 0;
    std::string path, caption_ja, caption_en;
  };
  std::vector<SourceStart> source_starts;
  uint64_t added = 0;  // the sum of every add_progress
  int add_calls = 0;
  int source_updates = 0;
  int source_closes = 0;
  std::vector<uint32_t> text_bytes;  // set_program_text_bytes, in order
  int pumps = 0;
  std::vector<std::string> opened;  // shell_open
  bool open_answer = true;
  // The editor calls in order: 'J' a jump to the line, 'C' a caret move.
  struct EditorCall {
    char what = 0;
    int kind = 0, line = 0;
    bool operator==(const EditorCall&) const = default;
  };
  std::vector<EditorCall> editor_calls;
  std::vector<int> sounds;  // play_sound, by index in order
};
inline RecordedServices recorded_services;

class RecordingServices {
 public:
  RecordingServices() : saved_(shell_services) {
    recorded_services = RecordedServices{};
    ShellServices& s = shell_services;
    s.start_progress_for_source = [](PlatWindow window, const std::string& path, const std::string& ja,
                                     const std::string& en) {
      recorded_services.source_starts.push_back({window, path, ja, en});
    };
    s.add_progress = [](uint32_t n) {
      recorded_services.added += n;
      recorded_services.add_calls += 1;
      return n;
    };
    s.update_progress_for_source = [] { recorded_services.source_updates += 1; };
    s.close_progress_for_source = [] { recorded_services.source_closes += 1; };
    s.set_program_text_bytes = [](uint32_t bytes) { recorded_services.text_bytes.push_back(bytes); };
    s.pump_messages = [] { recorded_services.pumps += 1; };
    s.shell_open = [](const std::string& path) {
      recorded_services.opened.push_back(path);
      return recorded_services.open_answer;
    };
    s.editor_jump_to_line = [](int kind, int line, int) {
      recorded_services.editor_calls.push_back({'J', kind, line});
    };
    s.editor_move_caret = [](int kind, int line) { recorded_services.editor_calls.push_back({'C', kind, line}); };
    s.play_sound = [](int index) { recorded_services.sounds.push_back(index); };
  }
  ~RecordingServices() { shell_services = saved_; }
  RecordingServices(const RecordingServices&) = delete;
  RecordingServices& operator=(const RecordingServices&) = delete;

 private:
  ShellServices saved_;
};
