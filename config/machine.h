// The machine definition (.MTL): MachineDef with its attachments, and the reader.
#pragma once

#include <string>
#include <vector>

// Tool-change kinds (ATC TYPE).
enum AtcType { ATC_DIRECT = 1, ATC_WAIT = 2, ATC_WAIT2 = 3 };
// atc_direct_mode with DIRECT T...: the T word carries the length-offset number
// in its last digits.
constexpr int ATC_DIRECT_SPLIT_T = 4;

constexpr int MTL_MAX_ATTACHMENTS = 10;
constexpr int MTL_ATTACHMENT_LEVELS = 5;
constexpr int MTL_NAME_BYTES = 259;  // the name keeps at most this many bytes

// A spindle head or cover around the tool, as a stack of squares.
struct AttachmentRecord {
  int square = 0;  // 1 when given as a stack of squares (SQUARE)
  int count = 0;   // (size, height) levels, at most 5
  float size[MTL_ATTACHMENT_LEVELS + 1] = {};    // side length of level i (mm)
  float height[MTL_ATTACHMENT_LEVELS + 1] = {};  // height of level i above the tool tip reference (mm)
};

// Axis order of the per-axis arrays: X, Y, Z. Fields marked "kept" survive a
// re-read when the new file no longer sets them.
struct MachineDef {
  std::string name;             // NAME, kept; shown in the title bar
  int atc_type = ATC_DIRECT;    // AtcType, reset at each read
  int atc_direct_mode = 0;      // 0 or ATC_DIRECT_SPLIT_T, reset at each read
  int atc_offset_digits = 0;    // digits of the offset number in the T word, kept
  float tool_change_time = 1.0f;                              // s, kept
  float rapid[3] = {10000.0f, 10000.0f, 10000.0f};            // mm/min, kept
  float rapid_acceleration[3] = {0.1f, 0.1f, 0.1f};           // kept
  float max_feedrate[3] = {10000.0f, 10000.0f, 10000.0f};     // mm/min, kept
  float acceleration[3] = {0.3f, 0.3f, 0.3f};                 // kept
  int initial_attachment = 0;   // 1-based position in attachment_number of the mounted one; 0 none
  int attachment_count = 0;     // ATTACHMENT lines read, at most 10
  int attachment_number[MTL_MAX_ATTACHMENTS + 1] = {};  // [1..attachment_count], file order
  AttachmentRecord attachment[MTL_MAX_ATTACHMENTS + 1];  // by attachment number 0..10
  // Lines of the last read whose rate or time is no usable number (the value
  // before the line stays), as run-log lines "brask.mtl(6) - ...".
  std::vector<std::string> read_problems;
};
extern MachineDef machine_def;

// Reads DefinitionFiles.mtl.path into MachineDef; sets the file's time and state
// (LOADED or MISSING). The current tool follows with cut_apply_machine().
void cfg_read_mtl();
