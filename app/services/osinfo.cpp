/*
 * Turns version facts into a numeric system code, a build number and a display text, and answers
 * small queries about the processor, memory and open windows. app_decode_os_version codes the
 * oldest systems itself, hands 5.1, 5.2 and 6.x to app_get_os_version, then derives the text from
 * the code and adjusts the code for the program's bitness. app_describe_os runs that path on fixed
 * facts, keeps the code and build, and takes its text from the platform layer instead.
 */
#include "app/services/osinfo.h"

#include <cstring>

#include "platform/numbers.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/window.h"

int wow64_flag = 0;
int legacy_update_level = 0;
std::string legacy_update_suffix;

namespace {

struct Release {
  int build;
  const char* name;
};

// Only an exact build match gives a release name; any other nonzero build is shown by number, so
// 22631 gives " Build22631".
std::string release_name(int build, const Release* table, size_t n) {
  if (build == 0) return "";
  for (size_t i = 0; i < n; ++i) {
    if (table[i].build == build) return std::string(" Ver ") + table[i].name;
  }
  return plat_format(" Build%d", build);
}

std::string server_text(int build) {
  switch (build) {
    case 17763: return "Server 2019";
    case 18363: return "Server,version1909";
    case 19041: return "Server,version2004";
    case 19042: return "Server,version20H2";
    case 20348: return "Server 2022 21H2";
    default: return build > 0 ? plat_format("Server Build%d", build) : "Server";
  }
}

}  // namespace

std::string app_name_win10_release(int build) {
  static const Release t[] = {{10240, "1507"}, {10586, "1511"}, {14393, "1607"}, {15063, "1703"},
                              {16299, "1709"}, {17134, "1803"}, {17763, "1809"}, {18363, "1909"},
                              {19041, "2004"}, {19042, "20H2"}, {19043, "21H1"}, {19044, "21H2"},
                              {21382, "21H2"}};
  return release_name(build, t, sizeof(t) / sizeof(t[0]));
}

std::string app_name_win11_release(int build) {
  static const Release t[] = {{21996, "PREV"}, {22000, "21H2"}};
  return release_name(build, t, sizeof(t) / sizeof(t[0]));
}

int app_get_os_version(const OsVersionFacts& f, int wow64, int* build) {
  if (!f.has_extended) return 0;
  bool server = f.product_type == 3;
  int w = wow64 == 1 ? 100 : 0;
  // The tens-style code is the client's, a server's is one higher, and WOW64 adds 100: a 6.1
  // server under WOW64 gets 50 + 1 + 100 = 151.
  auto pick = [&](int client) { return (server ? client + 1 : client) + w; };
  if (f.major == 5 && f.minor == 1) {
    if (f.product_type != 1) return 0;
    return (f.suite_mask & 0x200) ? 24 : 25;
  }
  if (f.major == 5 && f.minor == 2) {
    // These two codes already contain the 100, whatever wow64 says, so the caller must not add it
    // again.
    if (f.product_type == 1) return (f.suite_mask & 0x200) ? 124 : 125;
    if (f.product_type == 2 || f.product_type == 3) return 30 + w;
    return 0;
  }
  if (f.major == 6) {
    switch (f.minor) {
      case 0: return pick(40);
      case 1: return pick(50);
      case 3: return pick(65);
      case 2: {
        int code = pick(60);
        // Windows can report 6.2 to a program on later releases, so the true version refines the
        // code when it is there. Only the branch for major 10 writes the build; elsewhere the
        // caller's value stays.
        if (f.has_true_version) {
          if (f.true_major == 10) {
            *build = f.true_build;
            code = pick(f.true_build < 17763 ? 70 : 75);
          } else if (f.true_minor == 3) {
            code = pick(65);
          }
        }
        return code;
      }
      default: return pick(75);
    }
  }
  if (f.major == 10) return pick(f.minor == 0 ? 70 : 75);
  return pick(75);
}

void app_decode_os_version(const OsVersionFacts& f, int* code_out, int* build_out, std::string* text_out) {
  int code = 0, build = 0;
  std::string text;
  int level = f.legacy_level;
  std::string suffix = level == 1 ? "_2K" : level == 2 ? "_XP" : level == 3 ? "_S2" : "";
  // A prefix test; a service pack text shorter than the prefix simply does not match.
  auto sp_starts = [&](const char* p) { return f.service_pack.compare(0, strlen(p), p) == 0; };
  if (f.win9x_family) {
    if (f.major < 4) {
      code = 1, text = "3.1 with Win32s";
    } else if (f.minor == 0) {
      bool osr2 = sp_starts(" B");
      code = osr2 ? 11 : 10, text = osr2 ? "95 OSR2" : "95";
    } else if (f.minor == 10) {
      bool se = sp_starts(" A");
      code = se ? 13 : 12, text = se ? "98 Second Edition" : "98";
    } else if (f.minor == 90) {
      code = 14, text = "Me";
    }
    // Win32s, code 1, gets no update suffix.
    if (code >= 10 && level > 0) text += suffix;
  } else if (f.major == 3) {
    code = f.minor == 50 ? 20 : 21, text = f.minor == 50 ? "NT3.50" : "NT3.51";
  } else if (f.major == 4) {
    code = 22, text = "NT4.0";
    if (level > 0) text += suffix;
  } else if (f.major == 5 && f.minor == 0) {
    code = 23, text = "2000";
    // Level 1 is this system's own key, so only a higher level adds a suffix; XP below likewise
    // needs level 3.
    if (level > 1) text += suffix;
  } else if (f.major == 5 && f.minor == 1) {
    text = "XP";
    code = app_get_os_version(f, f.wow64, &build);
    if (code == 24) text = "XP Home";
    if (code == 25) text = "XP Pro";
    if (level > 2) text += suffix;
  } else if (f.major == 5 && f.minor == 2) {
    code = app_get_os_version(f, f.wow64, &build);
    text = code == 124 ? "XP Home" : code == 125 ? "XP" : "Server 2003";
  } else if (f.major == 6) {
    code = app_get_os_version(f, f.wow64, &build);
    // The remainder drops the WOW64 hundred, so 160 and 60 share the text "8".
    switch (code % 100) {
      case 40: text = "Vista"; break;
      case 41: text = "Server 2008"; break;
      case 50: text = "7"; break;
      case 51: text = "Server 2008 R2"; break;
      case 60: text = "8"; break;
      case 61: text = "Server 2012"; break;
      case 65: text = "8.1"; break;
      case 66: text = "Server 2012(R2)"; break;
      case 70: text = "10" + app_name_win10_release(build); break;
      case 71: text = "Server 2016"; break;
      case 75:
        // Build 21996 is the first one named as 11. An unknown build of 0 falls on the 10 side and
        // adds no release name.
        text = build < 21996 ? "10" + app_name_win10_release(build) : "11" + app_name_win11_release(build);
        break;
      case 76: text = server_text(build); break;
      default: break;
    }
  }
  // The prefix has 13 characters, so the size check guarantees a character at index 13; "Service
  // Pack 3" adds "(SP3)".
  if (sp_starts("Service Pack ") && f.service_pack.size() >= 14) {
    text += "(SP" + f.service_pack.substr(13, 1) + ")";
  }
  // Code 0 means unrecognised and stays 0. The range tests keep the hundred from being added
  // twice: a WOW64 code of 160 stays 160, while in a 64-bit program both 24 and 124 become 224.
  if (code != 0) {
    if (f.program_bits == 32 && f.wow64) {
      if (code < 100) code += 100;
      text += "[WOW64]";
    } else if (f.program_bits == 64) {
      if (code < 100) {
        code += 200;
      } else if (code < 200) {
        code += 100;
      }
    }
  }
  *code_out = code;
  *build_out = build;
  *text_out = text;
}

void app_describe_os(int* code, int* build, char text[256]) {
  // The stand-in facts of a current Windows 11 client as this program sees it.
  OsVersionFacts f;
  f.major = 6;
  f.minor = 2;
  f.has_true_version = true;
  f.true_major = 10;
  f.true_build = 22631;
  f.program_bits = app_get_program_bits();
  std::string windows_text;
  // With these facts 6.2 is refined to 75, because 22631 is not below 17763, and a 64-bit program
  // makes that 275. The decoded text is not passed on.
  app_decode_os_version(f, code, build, &windows_text);
  wow64_flag = 0;
  plat_copy_bounded(text, 256, plat_os_description());
}

int app_get_processor_count() { return plat_processor_count(); }
int app_get_program_bits() { return static_cast<int>(sizeof(void*) * 8); }
void app_get_memory_status(double out[6]) { plat_memory_status(out); }

int app_list_other_windows(PlatWindow window) {
  int n = plat_top_level_window_count();
  // The window is subtracted only if it still exists and has no parent, since otherwise it is not
  // among the top-level windows counted.
  if (plat_is_window(window) && plat_get_parent(window) == 0) --n;
  return n;
}
