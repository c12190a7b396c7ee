// The per-tool line of the compute-needed result files and the tool's display
// name.
#include <algorithm>
#include <cstdio>

#include "config/state.h"
#include "config/settings.h"
#include "files/report.h"
#include "platform/numbers.h"
#include "config/tooltable.h"
#include "work/current_tool.h"
#include "work/cut.h"

namespace {

bool length_mode() { return run_state.arbor_check == ARBOR_NEEDED; }
bool height_mode() { return run_state.length_check == LENGTH_NEEDED; }
bool tip_mode() { return run_state.tip_check == TIP_NEEDED; }

}  // namespace

std::string out_format_tool_need_line(int stopped_by_operation, int alarm) {
  const RunState& r = run_state;
  ToolNeedStats& s = tool_need_stats;
  if (!(length_mode() || height_mode() || tip_mode()) || r.run_mode > RUN_SHOW_RESULT || !s.pending) return {};
  const bool en = app_state.english_ui != 0;
  const CurrentTool& ct = current_tool;
  std::string line;
  // 1. The tool.
  std::string name;
  cfg_format_tool_name(ct.tool, &name);
  if (ct.number == 0) line += plat_format("TMP:%s", name.c_str());
  else line += plat_format("T%02d:%s", ct.number, name.c_str());
  // 2. Stick-out length, raised to what the holder needs to clear the neck.
  if (length_mode()) {
    const int kind = ct.length.kind;
    if (ct.arbor.defined == 1 || ct.attachment.count > 0) {
      double need = s.stick_out;
      const int type = define_settings.length_type;
      if (type == 1) {
        if (kind == TOOL_LENGTH2) need = std::max(need, s.lu + ct.length.taper_length);
        else if (kind == TOOL_LENGTH3) need = std::max(need, s.lu + tool_envelope.neck_base_z);
      } else if (type == 4 && (kind == TOOL_LENGTH2 || kind == TOOL_LENGTH3)) {
        need = std::max(need, s.lu);
      }
      line += plat_format(en ? ":Length=%8.3f" : ":突出=%8.3f以上", need + 1.0);
    } else {
      line += en ? ":ARBOR not defined " : ":ARBOR未定義（算出不能） ";
    }
    if (kind >= TOOL_LENGTH2) {
      if (s.lt < 0) line += plat_format(en ? ":Lu=%7.3f or Lt= NG" : ":首下=%7.3f or Lt= NG", s.lu + 1.0);
      else line += plat_format(en ? ":Lu=%7.3f or Lt=%7.3f" : ":首下=%7.3f or Lt=%7.3f以上", s.lu + 1.0, s.lt + 1.0);
    }
  }
  // 3. Effective height.
  if (height_mode()) line += plat_format(en ? ":Height=%8.3f" : ":刃長=%8.3f以上", s.height + 1.0);
  // 4. Tip width or centre height.
  if (tip_mode()) {
    if (ct.tool.kind == TOOL_VERTICAL) line += plat_format(en ? ":TipW=%8.3f" : ":チップ幅=%8.3f以上", s.tip_width);
    else if (ct.tool.kind == TOOL_RADIUS)
      line += plat_format(en ? ":CenterH=%8.3f" : ":中心高さ=%8.3f以上", s.centre_height);
    else line += en ? ":NOT VERTICAL " : ":NOT VERTICAL（算出不能）";
  }
  // 5. Why the run stopped.
  if (stopped_by_operation) line += en ? " *Warning*STOP(Operation)" : " *警告*中断(操作)";
  else if (alarm == 7) line += en ? " *Warning*STOP(Over Load)" : " *警告*中断(過負荷)";
  else if (alarm >= 1 && alarm <= 100) line += en ? " *Warning*STOP(Interference etc)" : " *警告*中断(干渉など)";
  else if (alarm > 100) line += en ? " *Warning*STOP(NC Error)" : " *警告*中断(NCエラー)";
  line += "\n";
  return line;
}

void out_write_tool_need_line(int stopped_by_operation, int alarm) {
  const std::string line = out_format_tool_need_line(stopped_by_operation, alarm);
  if (line.empty()) return;
  if (run_state.result_file) std::fputs(line.c_str(), run_state.result_file);
  // The next tool starts from nothing: every need, the height too, and the
  // line is no longer pending, so the end of the run does not write it again.
  tool_need_stats = ToolNeedStats{};
}
