// Operating-system information: the system code that other parts test, the
// build number and the description shown by the version dialog, plus the
// environment queries of that dialog.
//
// The codes are those of the Windows family the system was first written for
// (see app_decode_os_version). Running here, the system answers as a current
// 64-bit Windows 11 client would (code 275, a build from 22000 on), so every
// branch on the system version takes its modern path; the description text
// names the system really running.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handles.h"

// What the version queries of a Windows system report.
struct OsVersionFacts {
  bool win9x_family = false;   // the packed version's top bit
  int major = 0, minor = 0;    // packed (basic) version
  std::string service_pack;    // e.g. "Service Pack 3", " A", " B"
  bool has_extended = true;    // the extended query exists and succeeds
  int product_type = 1;        // 1 workstation, 2 domain controller, 3 server
  uint32_t suite_mask = 0;     // 0x200 personal
  bool has_true_version = false;  // the native layer's true version query
  int true_major = 0, true_minor = 0, true_build = 0;
  int program_bits = 32;
  bool wow64 = false;
  int legacy_level = 0;        // 1 "Windows 2000", 2 "Windows XP", 3 "Windows Server 2003" update key
};

extern int wow64_flag;
extern int legacy_update_level;
extern std::string legacy_update_suffix;

// Code, build and text for the facts, with every rule of the system code.
void app_decode_os_version(const OsVersionFacts& facts, int* code, int* build, std::string* text);
// The NT 5.1-and-later code (before the WOW64 and 64-bit adjustments of the text step).
int app_get_os_version(const OsVersionFacts& facts, int wow64, int* build);
// Release suffix of a client build: " Ver 21H2", " Build%d", or "" for build 0.
std::string app_name_win10_release(int build);
std::string app_name_win11_release(int build);

// Fills the three from the running system (see above) and sets wow64_flag.
void app_describe_os(int* code, int* build, char text[256]);
int app_get_processor_count();
int app_get_program_bits();
// Kilobytes: total/available physical, total/available page file, total/available virtual.
void app_get_memory_status(double out[6]);
// Top-level windows other than the given one.
int app_list_other_windows(PlatWindow window);
