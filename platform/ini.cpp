#include "platform/ini.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// Lines are taken apart as views into the text: the readers and the editor
// go over every line for every key, so that nothing is copied on the way.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }  // as plat_trim

std::string_view trimmed(std::string_view v) {
  size_t a = 0, b = v.size();
  while (a < b && blank(v[a])) ++a;
  while (b > a && blank(v[b - 1])) --b;
  return v.substr(a, b - a);
}

bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (plat_ascii_upper(a[i]) != plat_ascii_upper(b[i])) return false;
  return true;
}

// Section name of a header line "[name]", or false for another line.
bool section_of(const std::string& t, const Line& ln, std::string_view* name) {
  size_t a = ln.begin;
  while (a < ln.end && (t[a] == ' ' || t[a] == '\t')) ++a;
  if (a >= ln.end || t[a] != '[') return false;
  // Looked for within the line only: a text of many lines without one would
  // otherwise be searched to its end from every line.
  const void* close = std::memchr(t.data() + a, ']', ln.end - a);
  const size_t b = close ? static_cast<size_t>(static_cast<const char*>(close) - t.data()) : ln.end;
  *name = trimmed(std::string_view(t).substr(a + 1, b - a - 1));
  return true;
}

// Key and value of a "key=value" line.
bool key_of(const std::string& t, const Line& ln, std::string_view* key, std::string_view* value) {
  const void* found = std::memchr(t.data() + ln.begin, '=', ln.end - ln.begin);  // (as section_of)
  if (!found) return false;
  const size_t eq = static_cast<size_t>(static_cast<const char*>(found) - t.data());
  const std::string_view all(t);
  *key = trimmed(all.substr(ln.begin, eq - ln.begin));
  if (value) *value = trimmed(all.substr(eq + 1, ln.end - eq - 1));
  return !key->empty();
}

std::string unquote(std::string_view v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// FNV-1a over the ASCII upper case of the bytes: the same sum whether the
// name is hashed whole or section, '\n' and key one after the other.
constexpr uint64_t kHashStart = 14695981039346656037ull;
inline uint64_t hash_folded(uint64_t h, std::string_view v) {
  for (char c : v) h = (h ^ static_cast<unsigned char>(plat_ascii_upper(c))) * 1099511628211ull;
  return h;
}
inline uint64_t hash_folded(uint64_t h, const char* p) {
  for (; *p; ++p) h = (h ^ static_cast<unsigned char>(plat_ascii_upper(*p))) * 1099511628211ull;
  return h;
}

// Whether the bytes of v, folded, are upper (already folded).
bool folded_equal(std::string_view v, const std::string& upper) {
  if (v.size() != upper.size()) return false;
  for (size_t i = 0; i < v.size(); ++i)
    if (plat_ascii_upper(v[i]) != upper[i]) return false;
  return true;
}

// The slot of [section] key (hash h) in the index: its entry, or the empty
// slot it goes to.
uint32_t* slot_of(PlatIniIndex* index, uint64_t h, std::string_view section, std::string_view key) {
  const size_t mask = index->slots.size() - 1;
  for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
    uint32_t& s = index->slots[i];
    if (s == 0) return &s;
    const PlatIniIndex::Entry& e = index->entries[s - 1];
    if (e.hash == h && ieq(e.key, key) && ieq(e.section, section)) return &s;
  }
}

// Room in the slots for one more entry (at most half of them taken).
void grow_slots(PlatIniIndex* index) {
  size_t size = 16;
  while (size < 2 * (index->entries.size() + 1)) size *= 2;
  if (index->slots.size() >= size) return;
  index->slots.assign(size, 0);
  for (size_t k = 0; k < index->entries.size(); ++k) {
    const PlatIniIndex::Entry& e = index->entries[k];
    *slot_of(index, e.hash, e.section, e.key) = static_cast<uint32_t>(k + 1);
  }
}

}  // namespace

void plat_ini_build_index(const std::string& t, PlatIniIndex* index) {
  index->entries.clear();
  index->slots.clear();
  index->sections.clear();
  index->section_names.clear();
  // Room for the keys of a usual file at once (one per line at most), so
  // that the entries and the slots are not grown key by key.
  const size_t lines = static_cast<size_t>(std::count(t.begin(), t.end(), '\n')) + 1;
  index->entries.reserve(std::min<size_t>(lines, 512));
  size_t slots = 16;
  while (slots < 2 * (index->entries.capacity() + 1)) slots *= 2;
  index->slots.assign(slots, 0);
  bool indexing = false;  // in the first copy of a section
  Line ln;
  std::string_view section, k, v;
  uint64_t section_hash = 0;
  for (size_t pos = 0; next_line(t, pos, &ln); pos = ln.next) {
    if (section_of(t, ln, &section)) {
      section_hash = hash_folded(hash_folded(kHashStart, section), "\n");
      indexing = true;
      for (size_t i = 0; i < index->sections.size() && indexing; ++i)
        indexing = !(index->sections[i] == section_hash && ieq(index->section_names[i], section));
      if (indexing) {
        index->sections.push_back(section_hash);
        index->section_names.push_back(section);
      }
      continue;
    }
    if (indexing && key_of(t, ln, &k, &v)) {
      const uint64_t h = hash_folded(section_hash, k);
      grow_slots(index);
      uint32_t* s = slot_of(index, h, section, k);
      // The first match of a key wins, later ones find it there.
      if (*s == 0) {
        index->entries.push_back(PlatIniIndex::Entry{h, section, k, unquote(v)});
        *s = static_cast<uint32_t>(index->entries.size());
      }
    }
  }
}

const std::string* plat_ini_find(const PlatIniIndex& index, const char* section, const char* key) {
  if (index.entries.empty()) return nullptr;
  uint64_t h = hash_folded(hash_folded(kHashStart, section), "\n");
  bool have_section = false;
  for (uint64_t s : index.sections) have_section = have_section || s == h;
  if (!have_section) return nullptr;
  h = hash_folded(h, key);
  const size_t mask = index.slots.size() - 1;
  for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
    const uint32_t s = index.slots[i];
    if (s == 0) return nullptr;
    const PlatIniIndex::Entry& e = index.entries[s - 1];
    if (e.hash == h && ieq(e.key, key) && ieq(e.section, section)) return &e.value;
  }
}

std::string plat_ini_lookup(const std::string& t, const char* section, const char* key, bool* found) {
  *found = false;
  bool in_section = false;
  Line ln;
  std::string_view name, k, v;
  for (size_t pos = 0; next_line(t, pos, &ln); pos = ln.next) {
    if (section_of(t, ln, &name)) {
      if (in_section) break;  // first match wins: only the first copy of a section counts
      in_section = ieq(name, section);
      continue;
    }
    if (in_section && key_of(t, ln, &k, &v) && ieq(k, key)) {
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
  std::string_view name, k;
  for (size_t pos = 0; next_line(t, pos, &ln); pos = ln.next) {
    if (section_of(t, ln, &name)) {
      if (in_section) break;  // the section ended without the key
      in_section = ieq(name, section);
      if (in_section && !seen_section) {
        seen_section = true;
        insert_at = ln.next;
      } else if (in_section) {
        in_section = false;  // first match wins: later copies are not ours
      }
      continue;
    }
    if (!in_section) continue;
    if (key_of(t, ln, &k, nullptr) && ieq(k, key)) {
      size_t a = ln.begin;
      while (a < ln.end && (t[a] == ' ' || t[a] == '\t')) ++a;
      // The line keeps its indent and its key's spelling; the value is replaced.
      std::string r;
      r.reserve(t.size() + value.size() + k.size() + 1);
      r.append(t, 0, a).append(k).append(1, '=').append(value).append(t, ln.end, std::string::npos);
      return r;
    }
    if (!trimmed(std::string_view(t).substr(ln.begin, ln.end - ln.begin)).empty()) insert_at = ln.next;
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

namespace {

// An edit the one-pass editor takes as plat_ini_edit would: names that read
// back as themselves from the line they make, values without line ends.
bool plain_edit(const PlatIniEdit& e) {
  // (memchr looks for a byte without a comparison of each in this code)
  auto clean = [](const std::string& v) {
    return !std::memchr(v.data(), '\r', v.size()) && !std::memchr(v.data(), '\n', v.size());
  };
  auto as_read = [](const std::string& v) { return trimmed(v).size() == v.size(); };
  return clean(e.section) && clean(e.key) && clean(e.value) && as_read(e.section) && as_read(e.key) &&
         !e.key.empty() && e.key.find('=') == std::string::npos && e.key[0] != '[' && e.key[0] != ';' &&
         e.section.find(']') == std::string::npos;
}

// The edits [first, last) in one pass over t into *r, as plat_ini_edit one
// after the other would make them, for plain edits (plain_edit). A final bare
// CR of t would become part of a CRLF once a line end follows it, and the
// edits after that would see other line ends: on such a text the pass is
// made only when no edit reaches the last line (no replacement there, nothing
// put at the end), else it returns false with *r untouched.
bool edit_all_in_one_pass(const std::string& t, const PlatIniEdit* first, const PlatIniEdit* last, std::string* r,
                          size_t* refused_at);

}  // namespace

std::string plat_ini_edit_all(const std::string& t, const std::vector<PlatIniEdit>& edits) {
  bool plain = true;
  for (const PlatIniEdit& e : edits) plain = plain && plain_edit(e);
  if (!plain) {
    std::string r = t;
    for (const PlatIniEdit& e : edits) r = plat_ini_edit(r, e.section.c_str(), e.key.c_str(), e.value);
    return r;
  }
  // While the text ends in a bare CR, the edits before the first that puts
  // anything after it or replaces the last line (the pass that refused
  // names it) go in one pass, that edit alone, and so on; once the text no
  // longer ends so, the rest go in one pass.
  const PlatIniEdit* next = edits.data();
  const PlatIniEdit* const end = next + edits.size();
  std::string r, done;
  size_t taken = 0;
  if (edit_all_in_one_pass(t, next, end, &r, &taken)) return r;
  r = t;
  for (;;) {
    if (taken > 0) {
      size_t again = 0;
      if (edit_all_in_one_pass(r, next, next + taken, &done, &again)) r.swap(done);
      else  // (not expected: none of these reaches the end)
        for (const PlatIniEdit* e = next; e != next + taken; ++e)
          r = plat_ini_edit(r, e->section.c_str(), e->key.c_str(), e->value);
    }
    next += taken;
    r = plat_ini_edit(r, next->section.c_str(), next->key.c_str(), next->value);
    ++next;
    if (next == end || r.empty() || r.back() != '\r') break;
    if (edit_all_in_one_pass(r, next, end, &done, &taken)) return done;
  }
  std::string rest;
  if (next == end || !edit_all_in_one_pass(r, next, end, &rest, &taken)) return r;  // (the pass cannot refuse: no final CR)
  return rest;
}

namespace {

bool edit_all_in_one_pass(const std::string& t, const PlatIniEdit* first, const PlatIniEdit* last, std::string* out,
                          size_t* refused_at) {
  // The distinct keys in the order they were first set, with their last values.
  struct Key {
    const PlatIniEdit* first = nullptr;
    const std::string* value = nullptr;
    size_t section = 0;  // index into sections
    size_t replace_begin = std::string::npos, replace_end = 0;  // the line part the new "key=value" takes
    std::string_view spelled;  // the key as that line spells it
  };
  struct Section {
    uint64_t hash = 0;  // hash_folded of "SECTION\n"
    std::string name;   // folded, without the '\n'
    const std::string* spelling = nullptr;
    bool seen = false;  // its first copy is in the text
    size_t insert_at = 0;
  };
  // Names are matched folded and by hash (FNV-1a as the index's), with no
  // name put together for a line of the text: the keys of a save are a few
  // dozen, the sections a handful (looked through in turn).
  std::vector<Key> keys;
  std::vector<uint64_t> key_hash;  // beside keys
  std::vector<std::string> key_name;  // folded key, beside keys
  std::vector<Section> sections;
  std::vector<uint32_t> key_slots;  // open addressing: key + 1, 0 empty
  const size_t count = static_cast<size_t>(last - first);
  keys.reserve(count);
  key_hash.reserve(count);
  key_name.reserve(count);
  size_t slots = 16;
  while (slots < 2 * count) slots *= 2;
  key_slots.assign(slots, 0);
  const size_t mask = slots - 1;
  auto find_section = [&](uint64_t h, std::string_view spelled) -> Section* {
    for (Section& s : sections)
      if (s.hash == h && folded_equal(spelled, s.name)) return &s;
    return nullptr;
  };
  // The slot of the key (hash h, spelled in any case) of section si.
  auto key_slot = [&](uint64_t h, size_t si, std::string_view spelled) -> uint32_t* {
    for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
      uint32_t& slot = key_slots[i];
      if (slot == 0) return &slot;
      const size_t n = slot - 1;
      if (key_hash[n] == h && keys[n].section == si && folded_equal(spelled, key_name[n])) return &slot;
    }
  };
  for (const PlatIniEdit* edit = first; edit != last; ++edit) {
    const PlatIniEdit& e = *edit;
    const uint64_t sh = hash_folded(hash_folded(kHashStart, std::string_view(e.section)), "\n");
    Section* s = find_section(sh, e.section);
    if (!s) {
      sections.emplace_back();
      s = &sections.back();
      s->hash = sh;
      s->name = e.section;
      plat_ascii_upper_in_place(s->name.data(), s->name.size());
      s->spelling = &e.section;
    }
    const size_t si = static_cast<size_t>(s - sections.data());
    const uint64_t kh = hash_folded(sh, std::string_view(e.key));
    uint32_t* slot = key_slot(kh, si, e.key);
    if (*slot == 0) {
      keys.emplace_back();
      keys.back().first = &e;
      keys.back().value = &e.value;
      keys.back().section = si;
      key_hash.push_back(kh);
      key_name.push_back(e.key);
      plat_ascii_upper_in_place(key_name.back().data(), key_name.back().size());
      *slot = static_cast<uint32_t>(keys.size());
    } else {
      keys[*slot - 1].value = &e.value;
    }
  }

  // One pass: the line of each key in the first copy of its section, and
  // where each section's missing keys go. A later copy of a section, or one
  // no edit names, takes nothing.
  Section* current = nullptr;
  Line ln;
  std::string_view section, k;
  for (size_t pos = 0; next_line(t, pos, &ln); pos = ln.next) {
    if (section_of(t, ln, &section)) {
      current = find_section(hash_folded(hash_folded(kHashStart, section), "\n"), section);
      if (!current) continue;
      if (current->seen) {
        current = nullptr;
        continue;
      }
      current->seen = true;
      current->insert_at = ln.next;
      continue;
    }
    if (!current) continue;
    if (key_of(t, ln, &k, nullptr)) {
      const size_t si = static_cast<size_t>(current - sections.data());
      const uint32_t slot = *key_slot(hash_folded(current->hash, k), si, k);
      if (slot != 0 && keys[slot - 1].replace_begin == std::string::npos) {
        Key& key = keys[slot - 1];
        size_t a = ln.begin;
        while (a < ln.end && (t[a] == ' ' || t[a] == '\t')) ++a;
        key.replace_begin = a;
        key.replace_end = ln.end;
        key.spelled = k;
      }
    }
    if (!trimmed(std::string_view(t).substr(ln.begin, ln.end - ln.begin)).empty()) current->insert_at = ln.next;
  }

  // The pieces to put in, by position in the text: replaced values, the
  // missing keys of the sections present, then the sections added at the end.
  const std::string eol = t.find("\r\n") != std::string::npos || t.empty() ? "\r\n" : "\n";
  struct Piece {
    size_t at, skip_to;  // text [at, skip_to) is replaced by the piece
    std::string text;
  };
  std::vector<Piece> pieces;
  pieces.reserve(keys.size());
  std::vector<std::string> added(sections.size());  // the text of each section added at the end
  for (size_t i = 0; i < keys.size(); ++i) {
    const Key& key = keys[i];
    Section& s = sections[key.section];
    if (key.replace_begin != std::string::npos) {
      pieces.push_back(Piece{key.replace_begin, key.replace_end, std::string(key.spelled) + "=" + *key.value});
    } else if (s.seen) {
      pieces.push_back(Piece{s.insert_at, s.insert_at, key.first->key + "=" + *key.value + eol});
    } else {
      if (added[key.section].empty()) added[key.section] = "[" + *s.spelling + "]" + eol;
      added[key.section] += key.first->key + "=" + *key.value + eol;
    }
  }
  if (!t.empty() && t.back() == '\r') {
    // The first key (in the order first set) that replaces the last line,
    // puts a line at the end or goes into an added section: the edits before
    // its first one touch none of that.
    for (size_t i = 0; i < keys.size(); ++i) {
      const Key& key = keys[i];
      const Section& s = sections[key.section];
      const bool at_end = key.replace_begin != std::string::npos ? key.replace_end == t.size()
                          : s.seen                                ? s.insert_at == t.size()
                                                                  : true;
      if (at_end) {
        *refused_at = static_cast<size_t>(key.first - first);
        return false;
      }
    }
  }
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.at < b.at; });
  const bool glue = !t.empty() && t.back() != '\n';  // the last line gets a line end before more lines
  std::string r;
  r.reserve(t.size() + 64 * keys.size());
  size_t done = 0;
  bool glued = false;
  for (const Piece& p : pieces) {
    r.append(t, done, p.at - done);
    if (glue && !glued && p.at == t.size() && p.skip_to == p.at) {
      r += eol;
      glued = true;
    }
    r += p.text;
    done = p.skip_to;
  }
  r.append(t, done, std::string::npos);
  for (size_t i = 0; i < sections.size(); ++i) {
    if (added[i].empty()) continue;
    if (glue && !glued) {
      r += eol;
      glued = true;
    }
    r += added[i];
  }
  *out = std::move(r);
  return true;
}

}  // namespace

int plat_ini_set_string(const std::string& path, const char* section, const char* key,
                        const std::string& value) {
  std::string text;
  std::string found = plat_find_file(path);
  if (!found.empty() && !plat_read_file(found, &text)) return PLAT_WRITE_FAILED;
  return plat_write_file_atomic(found.empty() ? path : found, plat_ini_edit(text, section, key, value));
}
