// Line scanning shared by the controller reader and the MEMORY write-back: the
// numbers of a controller line read one after the other, and the head of a
// MEMORY line (which table, which entry).
#pragma once

// Result of reading one number.
enum CtlNumber {
  CTL_NUM_NONE = 0,  // no number before the line end: the value reads as 0
  CTL_NUM_OK = 1,
  CTL_NUM_BAD = -1,  // a number that is not finite or does not fit its field
};

// Reads the number at the first number character ("1234567890-.\n") at or
// after *pos and leaves *pos just behind it. A line feed or the end of the text
// gives CTL_NUM_NONE and 0, with *pos on the line feed (or kept at the end).
// A lone '-' or '.' reads as 0 and is stepped over.
CtlNumber ctl_next_double(int* pos, const char* line, double* out);
// The same as a float; CTL_NUM_BAD also when the value is beyond the float range.
CtlNumber ctl_next_float(int* pos, const char* line, float* out);
// The same truncated to an int; CTL_NUM_BAD when it does not fit an int.
CtlNumber ctl_next_int(int* pos, const char* line, int* out);
// Moves to the next ',' at or after *pos and reads the number behind it; no
// ',' gives CTL_NUM_NONE and 0 with *pos kept.
CtlNumber ctl_after_comma_double(int* pos, const char* line, double* out);

enum CtlMemoryKind {
  CTL_MEM_OTHER = 0,
  CTL_MEM_D,
  CTL_MEM_H,
  CTL_MEM_F,
  CTL_MEM_EXOFS,
  CTL_MEM_WK,
  CTL_MEM_G5,
  CTL_MEM_REF,
};

struct CtlMemoryHead {
  int kind = CTL_MEM_OTHER;
  int entry = 0;        // D/H/F n, WK n, the k of G5k, the k of REF-PTk
  bool entry_ok = true; // false when no entry number follows the word or it does not fit an int
  int pos = 0;          // position behind the entry number (behind EXOFS for EXOFS)
};

// The head of a MEMORY line: pos is the position behind the keyword MEMORY.
// Separators (blanks, '=') are skipped, then the table word decides.
CtlMemoryHead ctl_memory_head(const char* line, int pos);

// True when the line (at least 6 bytes or terminated) begins with MEMORY.
bool ctl_is_memory_line(const char* line);

// True when the line is a D, H or F offset line without MEMORY ("D05 1.5"):
// the letter (either case) at its first byte and a digit right behind it.
// Its head is ctl_memory_head(line, 0).
bool ctl_is_bare_memory_line(const char* line, char letter);
