// Cutting data: one record per simulated move, as a text line or as a record
// of the change-coded binary stream (two flag bytes, then only the fields that
// changed since the previous record, little-endian).

#include <cstring>

#include "config/state.h"
#include "config/settings.h"
#include "files/opt_nc.h"
#include "nc/nc.h"
#include "platform/numbers.h"
#include "work/current_tool.h"
#include "work/cut.h"

namespace {

int trunc_int(double v) {
  int out = 0;
  if (plat_double_to_int(v, &out)) return out;
  return v > 0 ? 2147483647 : v < 0 ? -2147483647 - 1 : 0;
}

void put_bytes(std::string* out, const void* p, size_t n) {
  // The stream is little-endian on every machine.
  const unsigned char* b = static_cast<const unsigned char*>(p);
  uint32_t probe = 1;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  if (first == 1) {
    out->append(reinterpret_cast<const char*>(b), n);
  } else {
    for (size_t i = n; i-- > 0;) out->push_back(static_cast<char>(b[i]));
  }
}

template <typename T>
void put(std::string* out, T v) {
  put_bytes(out, &v, sizeof v);
}

template <typename T>
bool differs(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) != 0;  // floats by their bits: NaN equals NaN
}

// The record of the current move (binary fields and, in text mode, the line
// up to its output feed).
HeldCutRecord make_record(int index) {
  const OptWriter& w = opt_writer;
  HeldCutRecord h;
  h.keep = w.output_keep;
  CutDataRecord& c = h.record;
  int tool = current_tool.number;
  c.tool = static_cast<int16_t>(tool < -32768 ? -32768 : tool > 32767 ? 32767 : tool);
  c.line = nc_block_state.move_line_no;
  c.motion = static_cast<uint8_t>(nc_block_state.motion);
  c.x = plat_double_to_float(run_state.control_point[0]);
  c.y = plat_double_to_float(run_state.control_point[1]);
  c.z = plat_double_to_float(run_state.control_point[2]);
  c.f = trunc_int(nc_modal_state.feed);
  int d = cut_result.direction;
  c.cut_class = d >= 0 && d <= 3 ? static_cast<uint8_t>(d) : CUTDATA_NO_CLASS;
  c.value = plat_double_to_float(optimize_settings.torque ? run_state.load_moment : w.measured_value);
  c.out_f = w.output_f;
  if (w.cutdata_binary) return h;
  const double* p = run_state.control_point;
  int line = nc_block_state.move_line_no;
  int motion = nc_block_state.motion;
  h.text = motion == NC_POINT_LIST ? plat_format("N%d(%04d)NURBSX%fY%fZ%f", line, index, p[0], p[1], p[2])
                                   : plat_format("N%d(%04d)G%02dX%fY%fZ%f", line, index, motion, p[0], p[1], p[2]);
  static const char kClass[4] = {'A', 'V', 'U', 'D'};
  if (d >= 0 && d <= 3) {
    h.text += plat_format("F%d(%c%fF", c.f, kClass[d], w.measured_value);
    h.feed_last = 1;
  } else {
    h.text += "(N)\n";
  }
  return h;
}

std::string text_record(const HeldCutRecord& h) {
  return h.feed_last ? h.text + plat_format("%d)\n", h.record.out_f) : h.text;
}

std::string binary_record(const CutDataRecord& c) {
  OptWriter& w = opt_writer;
  const CutDataRecord& p = w.previous;
  std::string out;
  if (w.first_record) {
    put(&out, p.x);
    put(&out, p.y);
    put(&out, p.z);
    w.first_record = 0;
  }
  uint8_t flags0 = 0, flags1 = 0;
  if (differs(c.tool, p.tool)) flags0 |= 1;
  if (differs(c.line, p.line)) flags0 |= 2;
  if (differs(c.motion, p.motion)) flags0 |= 4;
  if (differs(c.x, p.x)) flags0 |= 8;
  if (differs(c.y, p.y)) flags0 |= 16;
  if (differs(c.z, p.z)) flags0 |= 32;
  if (differs(c.f, p.f)) flags0 |= 64;
  if (differs(c.cut_class, p.cut_class)) flags0 |= 128;
  if (differs(c.value, p.value)) flags1 |= 1;
  if (differs(c.out_f, p.out_f)) flags1 |= 2;
  out.push_back(static_cast<char>(flags0));
  out.push_back(static_cast<char>(flags1));
  if (flags0 & 1) put(&out, c.tool);
  if (flags0 & 2) put(&out, c.line);
  if (flags0 & 4) put(&out, c.motion);
  if (flags0 & 8) put(&out, c.x);
  if (flags0 & 16) put(&out, c.y);
  if (flags0 & 32) put(&out, c.z);
  if (flags0 & 64) put(&out, c.f);
  if (flags0 & 128) put(&out, c.cut_class);
  if (flags1 & 1) put(&out, c.value);
  if (flags1 & 2) put(&out, c.out_f);
  w.previous = c;
  w.current = c;
  return out;
}

void write_record(const HeldCutRecord& h) {
  out_write_cutdata_bytes(opt_writer.cutdata_binary ? binary_record(h.record) : text_record(h));
}

}  // namespace

void out_write_cutdata_record(int /*kind*/, int index) {
  OptWriter& w = opt_writer;
  HeldCutRecord h = make_record(index);
  // The optimised program holds its block until the block ends: the record
  // waits for the feed that the block is written with.
  if (w.optnc_on) w.held_records.push_back(std::move(h));
  else write_record(h);
}

void out_release_cutdata_records(int allowed) {
  OptWriter& w = opt_writer;
  if (w.held_records.empty()) return;
  std::vector<HeldCutRecord> held;
  held.swap(w.held_records);
  for (HeldCutRecord& h : held) {
    if (h.keep && allowed > 0 && h.record.out_f > allowed) h.record.out_f = allowed;
    write_record(h);
  }
}
