// The look-ahead buffer of cutter radius compensation with PRE READ: the lines
// read ahead of the executed move, replayed to the line source one by one.
#include <cstring>

#include "nc/nc.h"
#include "platform/text.h"

void nc_push_lookahead_line() {
  CutterComp& c = cutter_comp;
  if (c.lookahead_count >= NC_LOOKAHEAD_LINES) return;
  std::memcpy(c.lookahead_lines[c.lookahead_count], nc_block_state.block_text, NC_BLOCK_TEXT_SIZE);
  c.lookahead_lines[c.lookahead_count][NC_BLOCK_TEXT_SIZE - 1] = '\0';
  c.lookahead_line_nos[c.lookahead_count] = nc_block_state.line_no;
  c.lookahead_count += 1;
}

void nc_next_lookahead_line() {
  CutterComp& c = cutter_comp;
  if (c.lookahead_count <= 1) {
    c.lookahead_pos = 0;
    c.replay = 0;
    return;
  }
  c.lookahead_pos += 1;
  if (c.lookahead_pos >= c.lookahead_count) {
    // Past the last line: it moves to slot 0 and replay stops.
    std::memcpy(c.lookahead_lines[0], c.lookahead_lines[c.lookahead_count - 1], NC_BLOCK_TEXT_SIZE);
    c.lookahead_line_nos[0] = c.lookahead_line_nos[c.lookahead_count - 1];
    c.lookahead_count = 1;
    c.lookahead_pos = 0;
    c.replay = 0;
  }
}
