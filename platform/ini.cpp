#include "platform/ini.h"

#include <cstring>
#include <unordered_set>

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace {

// One physical line of the file: [begin, end) without its line end, and the
// position after the line end.
struct Line {
  size_t begin, end, next;
};

bool next_line(const std::string& t, size_t pos, Line* ln) {
  if (pos >= t.size()) return false;
  size_t e = t.find('\n', pos);
  ln->begin = pos;
  if (e == std::string::npos) {
    ln->end = t.size();
    ln->next = t.size();
  } else {
    ln->end = (e > pos && t[e - 1] == '\r') ? e - 1 : e;
    ln->next = e + 1;
  }
  return true;
}

// Section name of a header line "[name]", or false for another line.
bool section_of(const std::string& t, const Line& ln, std::string* name) {
  size_t a = ln.begin;
  while (a < ln.end && (t[a] == ' ' || t[a] == '\t')) ++a;
  if (a >= ln.end || t[a] != '[') return false;
  size_t b = t.find(']', a);
  if (b == std::string::npos || b > ln.end) b = ln.end;
  *name = plat_trim(t.substr(a + 1, b - a - 1));
  return true;
}

// Key and value of a "key=value" line.
bool key_of(const std::string& t, const Line& ln, std::string* key, std::string* value) {
  size_t eq = t.find('=', ln.begin);
  if (eq == std::string::npos || eq >= ln.end) return false;
  *key = plat_trim(t.substr(ln.begin, eq - ln.begin));
  if (value) *value = plat_trim(t.substr(eq + 1, ln.end - eq - 1));
  return !key->empty();
}

std::string unquote(std::string v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// The index's name of [section] key: no line, hence neither name, holds a '\n'.
std::string index_name(const char* section, size_t section_size, const char* key, size_t key_size) {
  std::string n(section_size + 1 + key_size, '\n');
  for (size_t i = 0; i < section_size; ++i) n[i] = plat_ascii_upper(section[i]);
  for (size_t i = 0; i < key_size; ++i) n[section_size + 1 + i] = plat_ascii_upper(key[i]);
  return n;
}

}  // namespace

void plat_ini_build_index(const std::string& t, PlatIniIndex* index) {
  index->values.clear();
  std::unordered_set<std::string> sections_seen;
  bool indexing = false;  // in the first copy of a section
  Line ln;
  std::string section, k, v;
  for (size_t pos = 0; next_line(t, pos, &ln); pos = ln.next) {
    if (section_of(t, ln, &section)) {
      indexing = sections_seen.insert(index_name(section.data(), section.size(), "", 0)).second;
      continue;
    }
    if (indexing && key_of(t, ln, &k, &v))
      index->values.emplace(index_name(section.data(), section.size(), k.data(), k.size()), unquote(v));
  }
}

const std::string* plat_ini_find(const PlatIniIndex& index, const char* section, const char* key) {
  auto it = index.values.find(index_name(section, strlen(section), key, strlen(key)));
  return it == index.values.end() ? nullptr : &it->second;
}

std::string plat_ini_lookup(const std::string& t, const char* section, const char* key, bool* found) {
  *found = false;
  bool in_section = false;
  Line ln;
  std::string name, k, v;
  for (size_t pos = 0; next_line(t, pos, &ln); pos = ln.next) {
    if (section_of(t, ln, &name)) {
      if (in_section) break;  // first match wins: only the first copy of a section counts
      in_section = plat_ieq(name, section);
      continue;
    }
    if (in_section && key_of(t, ln, &k, &v) && plat_ieq(k, key)) {
      *found = true;
      return unquote(v);
    }
  }
  return "";
}

std::string plat_ini_get_string(const std::string& path, const char* section, const char* key,
                                const char* def, size_t size) {
  std::string text, value = def ? def : "";
  if (plat_read_file(path, &text)) {
    bool found;
    std::string v = plat_ini_lookup(text, section, key, &found);
    if (found) value = v;
  }
  if (size > 0) plat_cut_utf8(&value, size - 1);
  return value;
}

int plat_ini_get_int(const std::string& path, const char* section, const char* key, int def) {
  std::string text;
  if (!plat_read_file(path, &text)) return def;
  bool found;
  std::string v = plat_ini_lookup(text, section, key, &found);
  if (!found) return def;
  return plat_atoi(v.c_str());
}

std::string plat_ini_edit(const std::string& t, const char* section, const char* key,
                          const std::string& value) {
  const char* eol = t.find("\r\n") != std::string::npos || t.empty() ? "\r\n" : "\n";
  bool in_section = false, seen_section = false;
  size_t insert_at = std::string::npos;  // after the last non-blank line of the section
  Line ln;
  std::string name, k;
  for (size_t pos = 0; next_line(t, pos, &ln); pos = ln.next) {
    if (section_of(t, ln, &name)) {
      if (in_section) break;  // the section ended without the key
      in_section = plat_ieq(name, section);
      if (in_section && !seen_section) {
        seen_section = true;
        insert_at = ln.next;
      } else if (in_section) {
        in_section = false;  // first match wins: later copies are not ours
      }
      continue;
    }
    if (!in_section) continue;
    if (key_of(t, ln, &k, nullptr) && plat_ieq(k, key)) {
      size_t a = ln.begin;
      while (a < ln.end && (t[a] == ' ' || t[a] == '\t')) ++a;
      return t.substr(0, ln.begin) + t.substr(ln.begin, a - ln.begin) + k + "=" + value + t.substr(ln.end);
    }
    if (!plat_trim(t.substr(ln.begin, ln.end - ln.begin)).empty()) insert_at = ln.next;
  }
  std::string entry = std::string(key) + "=" + value + eol;
  if (seen_section) {
    std::string head = t.substr(0, insert_at);
    // The section's last line may lack a line end (end of file).
    if (!head.empty() && head.back() != '\n') head += eol;
    return head + entry + t.substr(insert_at);
  }
  std::string r = t;
  if (!r.empty() && r.back() != '\n') r += eol;
  return r + "[" + section + "]" + eol + entry;
}

int plat_ini_set_string(const std::string& path, const char* section, const char* key,
                        const std::string& value) {
  std::string text;
  std::string found = plat_find_file(path);
  if (!found.empty() && !plat_read_file(found, &text)) return PLAT_WRITE_FAILED;
  return plat_write_file_atomic(found.empty() ? path : found, plat_ini_edit(text, section, key, value));
}
