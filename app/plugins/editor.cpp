// The external editor bridge: recognition by program name, the argument list,
// the jump macro file and the messages of the editors that can be driven.
#include "app/plugins/editor.h"

#include <cctype>
#include <map>

#include "config/state.h"
#include "app/plugins/plugin.h"
#include "app/plugins/plugin_host.h"
#include "app/services/progress.h"
#include "app/services/shell.h"
#include "config/settings.h"
#include "nc/nc.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/window.h"


namespace {

std::string lower(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The program path ends with name, or with name and a four-character extension.
bool program_is(const std::string& program, const char* name) {
  const std::string p = lower(program), n = lower(name);
  if (p.size() >= n.size() && p.compare(p.size() - n.size(), n.size(), n) == 0) return true;
  return p.size() >= n.size() + 4 && p.compare(p.size() - n.size() - 4, n.size(), n) == 0;
}

std::string slashes(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c == '\\') c = '/';
  return r;
}

std::string folder_of(const std::string& path) {
  const std::string p = slashes(path);
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string name_of(const std::string& path) {
  const std::string p = slashes(path);
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// A path that begins with '-' would read as an option to the editor: it is
// handed over as "./-..." (the same file).
std::string as_argument(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

// Starts the argument list unless starting is off; the list is kept either
// way. A program that cannot be started is said so, with the file it was for.
int start_program(const std::vector<std::string>& argv, const std::string& file) {
  EditorState& e = editor_state;
  e.last_arguments = argv;
  e.started = 0;
  if (argv.empty() || argv[0].empty() || app_state.automatic_mode || !plat_spawn_allowed()) return 0;
  e.started = plat_spawn(argv) ? 1 : 0;
  if (!e.started) app_report_not_started(argv[0], file);
  return e.started;
}

// Messages go only to a window that still exists (a closed editor gets none).
void send_to_editor(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  const PlatWindow w = editor_state.window;
  if (w != 0 && plat_is_window(w)) plat_send_message(w, message, wparam, lparam);
}

constexpr uint32_t TERAPAD_LINE_JUMP = 1124;
const char* const K2_LINE_JUMP = "K2EDITOR LINEJUMP";

int current_line() {
  const int pick = editor_state.pick_line;
  int line = pick != 0 ? (pick < 0 ? -pick : pick) : nc_block_state.line_no;
  return line < 1 ? 1 : line;
}

}  // namespace

uint32_t editor_registered_message(const std::string& name) {
  // Registered messages live in 0xC000..0xFFFF; the same name gives the same number.
  static std::map<std::string, uint32_t> table;
  auto it = table.find(name);
  if (it != table.end()) return it->second;
  const uint32_t id = 0xC000u + static_cast<uint32_t>(table.size() % 0x4000);
  table.emplace(name, id);
  return id;
}

void editor_set_macro_command_id(int n) {
  EditorState& e = editor_state;
  if (n == -1) e.macro_command_id = 283;
  else if (n < 16) e.macro_command_id = n + 145;
  else if (n < 31) e.macro_command_id = n + 189;
  else if (n < 81) e.macro_command_id = n + 203;
}

std::string editor_macro_path(const std::string& program, const std::string& macro_name) {
  const std::string name = slashes(macro_name.empty() ? std::string("MILVEXJUMP.MAC") : macro_name);
  if (name.find('/') != std::string::npos) return name;
  // A plain name lies beside the editor program (in the current folder when
  // the program is named without a folder).
  return folder_of(program) + name;
}

int editor_write_jump_macro(int kind, int line) {
  if (kind != EDITOR_MACRO) return 0;
  if (line < 1) line = 1;
  const std::string path = editor_macro_path(editor_settings.program, editor_settings.macro_name);
  return plat_write_file_atomic(path, plat_format("moveto 0,%d;\n", line - 1)) ? 1 : 0;
}

int editor_can_jump(int kind) {
  if (plugin_registry.editor.module && plugin_registry.editor.jump) return 1;
  return kind == EDITOR_MACRO || kind == EDITOR_TERAPAD || kind == EDITOR_K2 ? 1 : 0;
}

int editor_is_known_program(const std::string& program) {
  for (const char* name : {"maruo", "hidemaru", "terapad", "K2editor", "notepad"})
    if (program_is(program, name)) return 1;
  return 0;
}

std::string editor_recognise(const std::string& program, const std::string& option, const std::string& nc_path) {
  EditorState& e = editor_state;
  const std::string file = name_of(nc_path);
  e.file_name = file;
  for (std::string& t : e.title) t.clear();
  e.suffix.clear();
  e.suffix_len = e.suffix_cmp_len = 0;
  e.frame_title.clear();
  e.quote_at_end = 0;
  auto macro_editor = [&](const char* suffix, int cmp_len, const char* frame) {
    e.kind = EDITOR_MACRO;
    editor_set_macro_command_id(editor_settings.macro_no);
    editor_write_jump_macro(EDITOR_MACRO, 1);
    e.title[0] = nc_path + " ";
    e.title[1] = file + " ";
    e.suffix = suffix;
    e.suffix_len = static_cast<int>(e.suffix.size());
    e.suffix_cmp_len = cmp_len < 0 ? e.suffix_len : cmp_len;
    e.frame_title = frame;
  };
  if (program_is(program, "maruo")) {
    macro_editor(" - Maruo", -1, "Maruo");
  } else if (program_is(program, "hidemaru")) {
    macro_editor(" - 秀丸", 3, "秀丸エディタ");
  } else if (program_is(program, "terapad")) {
    e.kind = EDITOR_TERAPAD;
    e.title[0] = file + " - TeraPad";
    e.title[1] = file + " * - TeraPad";
  } else if (program_is(program, "K2editor")) {
    e.kind = EDITOR_K2;
    std::string folder = folder_of(nc_path);
    if (!folder.empty()) folder.pop_back();
    e.title[0] = nc_path + " - K2Editor";
    e.title[1] = file + " - K2Editor";
    e.title[2] = file + "[" + folder + "] - K2Editor";
    e.title[3] = "[変更]" + e.title[2];
  } else if (program_is(program, "MIW")) {
    e.quote_at_end = 1;
  } else if (program_is(program, "notepad")) {
    e.kind = EDITOR_PLAIN;
  }
  if (option.size() == 2) {
    if (e.kind == EDITOR_MACRO || e.kind == EDITOR_K2) return "/j%2 %1";
    if (e.kind == EDITOR_TERAPAD) return "/j=%2 %1";
  }
  return option;
}

std::vector<std::string> editor_build_arguments(const std::string& program, const std::string& option,
                                                const std::string& nc_path, int line, int quote_at_end,
                                                std::string* text) {
  const std::string number = plat_format("%d", line);
  // The text form, as the editors document their command lines.
  if (text) {
    std::string t;
    bool close_at_end = false;
    for (size_t i = 0; i < option.size(); ++i) {
      if (option[i] == '%' && i + 1 < option.size() && (option[i + 1] == '1' || option[i + 1] == '2')) {
        if (option[i + 1] == '2') {
          t += number;
        } else if (nc_path.find(' ') != std::string::npos) {
          t += "\"" + nc_path;
          if (quote_at_end) close_at_end = true;
          else t += "\"";
        } else {
          t += nc_path;
        }
        ++i;
      } else {
        t += option[i];
      }
    }
    if (close_at_end) t += "\"";
    *text = t;
  }
  // The argument list: the option's pieces, each with its place-holders
  // replaced; the NC path never splits and nothing is re-read as a command.
  std::vector<std::string> argv{program};
  std::string piece;
  bool in_piece = false, quoted = false;
  auto finish = [&] {
    if (!in_piece) return;
    std::string out;
    for (size_t i = 0; i < piece.size(); ++i) {
      if (piece[i] == '%' && i + 1 < piece.size() && (piece[i + 1] == '1' || piece[i + 1] == '2')) {
        out += piece[i + 1] == '1' ? (out.empty() ? as_argument(nc_path) : nc_path) : number;
        ++i;
      } else {
        out += piece[i];
      }
    }
    argv.push_back(out);
    piece.clear();
    in_piece = false;
  };
  for (char c : option) {
    if (c == '"') {
      quoted = !quoted;
      in_piece = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      finish();
    } else {
      piece += c;
      in_piece = true;
    }
  }
  finish();
  return argv;
}

int editor_open_file(PlatWindow, const std::string& program, const std::string& file_path) {
  if (program.empty() || file_path.empty()) return 0;
  return start_program({program, as_argument(file_path)}, file_path);
}

void editor_launch(PlatWindow) {
  EditorState& e = editor_state;
  const std::string& nc = app_state.nc_path;
  if (nc.empty()) return;
  // 1. The tracked window already shows this program: bring it to the front.
  if (e.window != 0 && plat_is_window(e.window) && e.shown_file.size() >= nc.size() &&
      plat_ieq(e.shown_file.substr(0, nc.size()), nc)) {
    plat_set_focus(e.window);
    return;
  }
  // 2, 3. Recognition and the arguments. An editor the bridge knows itself
  // is driven by the bridge: the editor module steps aside (and its rewrite
  // of the option goes with it).
  const std::string& program = editor_settings.program;
  if (plugin_registry.editor.module && editor_is_known_program(program)) plugin_unload_editor();
  const std::string option = editor_recognise(program, editor_settings.option, nc);
  const std::vector<std::string> argv =
      editor_build_arguments(program, option, nc, current_line(), e.quote_at_end, &e.command_line);
  // 4.
  start_program(argv, nc);
  e.window_found = 0;
  e.can_jump = editor_can_jump(e.kind);
  // 5. The editor module finds the editor's window itself.
  if (plugin_registry.editor.module && plugin_registry.editor.find_window) {
    std::string path = nc;
    int found = 0;
    plugin_registry.editor.find_window(path.data(), &found);
    e.window_found = found != 0 ? 1 : 0;
    if (e.window_found) e.shown_file = nc;
    return;
  }
  // 6. The window search: another program's windows cannot be listed on
  // this platform, so none is offered and the search ends at once (a backend
  // that can list them offers each through editor_consider_window).
  e.window = 0;
  e.frame_window = 0;
  e.newest_creation = 0;
  e.poll_count = 0;
}

int editor_consider_window(PlatWindow window, const std::string& title, int64_t process_creation) {
  EditorState& e = editor_state;
  if (title.empty() || window == 0) return 0;
  auto found = [&] {
    e.window = window;
    e.window_found = 1;
    e.shown_file = app_state.nc_path;
    return 1;
  };
  switch (e.kind) {
    case EDITOR_MACRO: {
      if (!e.frame_title.empty() && e.frame_title.compare(0, title.size(), title) == 0 && title.size() <= e.frame_title.size())
        e.frame_window = window;
      const size_t len = title.size(), sl = static_cast<size_t>(e.suffix_len);
      bool candidate = (!e.title[0].empty() && title.rfind(e.title[0], 0) == 0) ||
                       (!e.title[1].empty() && title.rfind(e.title[1], 0) == 0);
      if (!candidate && app_state.nc_path.size() >= 64 && len >= sl + e.title[1].size())
        candidate = title.compare(len - sl - e.title[1].size(), e.title[1].size(), e.title[1]) == 0;
      if (!candidate || len < sl) return 0;
      if (title.compare(len - sl, static_cast<size_t>(e.suffix_cmp_len), e.suffix, 0, static_cast<size_t>(e.suffix_cmp_len)) != 0)
        return 0;
      // Of several windows on the file, the youngest editor process wins.
      if (e.window != 0 && process_creation <= e.newest_creation) return 0;
      e.newest_creation = process_creation;
      return found();
    }
    case EDITOR_TERAPAD:
      return title == e.title[0] || title == e.title[1] ? found() : 0;
    case EDITOR_K2:
      for (int i : {2, 0, 1, 3})
        if (title == e.title[i]) return found();
      return 0;
    default: return 0;
  }
}

void editor_jump_to_line(int kind, int line, int byte_offset) {
  const PluginEditor& m = plugin_registry.editor;
  if (m.module && m.jump2) {
    int offset = byte_offset;
    m.jump2(&offset);
    return;
  }
  if (m.module && m.jump) {
    int value = line;
    m.jump(&value);
    return;
  }
  switch (kind) {
    case EDITOR_MACRO:
      editor_write_jump_macro(kind, line);
      send_to_editor(PLAT_WM_COMMAND, static_cast<uintptr_t>(editor_state.macro_command_id), 0);
      break;
    case EDITOR_TERAPAD: send_to_editor(TERAPAD_LINE_JUMP, static_cast<uintptr_t>(line), 0); break;
    case EDITOR_K2: send_to_editor(editor_registered_message(K2_LINE_JUMP), 1, line); break;
    default: break;
  }
}

void editor_move_caret(int kind, int line) {
  const PluginEditor& m = plugin_registry.editor;
  if (m.module) {
    int k = kind, value = line;
    if (line == 1 && m.top) {
      m.top(&k, &value);
      return;
    }
    if (m.down2) {
      int done = static_cast<int>(progress_state.done);
      m.down2(&done);
      return;
    }
    if (m.down) {
      m.down(&value);
      return;
    }
  }
  switch (kind) {
    case EDITOR_MACRO:
      if (line == 1) {
        send_to_editor(PLAT_WM_COMMAND, 23, 0);
      } else {
        send_to_editor(PLAT_WM_COMMAND, 15, 0);
        send_to_editor(PLAT_WM_KEYUP, PLAT_VK_DOWN, 1);
      }
      break;
    case EDITOR_TERAPAD: send_to_editor(TERAPAD_LINE_JUMP, static_cast<uintptr_t>(line == 1 ? 1 : line), 0); break;
    case EDITOR_K2: send_to_editor(editor_registered_message(K2_LINE_JUMP), 1, line); break;
    default: break;
  }
}

void editor_close(int kind) {
  EditorState& e = editor_state;
  const PluginEditor& m = plugin_registry.editor;
  if (m.module) {
    if (m.exit) {
      int k = kind;
      m.exit(&k);
    }
    return;
  }
  if (e.window == 0) return;
  int command = 0;
  if (kind == EDITOR_MACRO) command = 10;
  else if (kind == EDITOR_TERAPAD) command = 42;
  else if (kind == EDITOR_K2) command = 17;
  if (command == 0) return;
  send_to_editor(PLAT_WM_COMMAND, static_cast<uintptr_t>(command), 0);
  e.window = 0;
}

void app_open_optimised_output_in_editor(PlatWindow window, const std::string& optnc_path,
                                         const std::string& cutdata_path) {
  // A batch run logs its alarms and opens nothing.
  if (run_state.alarm_log_mode) return;
  const OptimizeSettings& o = optimize_settings;
  if (o.opt_nc == 2 && !optnc_path.empty()) editor_open_file(window, editor_settings.program, optnc_path);
  if ((o.cut_data == 2 || o.cut_data == 4) && !cutdata_path.empty())
    editor_open_file(window, editor_settings.mon_editor, cutdata_path);
}
