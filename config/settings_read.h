// Shared pieces of the settings reader: the file's text held once for the
// whole read, value lookups with the private-profile rules, and the word and
// number rules of the key tables.
#pragma once

#include <cstddef>
#include <string>

#include "platform/handles.h"
#include "platform/ini.h"

struct SettingsText {
  std::string text;    // the whole settings file ("" when it is missing)
  PlatIniIndex index;  // its keys, indexed once after the read (it points into text)
  SettingsText() = default;
  SettingsText(const SettingsText&) = delete;  // a copy's index would point into this text
  SettingsText& operator=(const SettingsText&) = delete;
};

// [section] key, or def when the file, section or key is missing; cut to
// size-1 bytes at a character boundary (size counts the terminator).
std::string cfg_ini_value(const SettingsText& ini, const char* section, const char* key, const char* def,
                          size_t size = 256);
// The integer at the start of [section] key (def when missing, 0 when the
// value is not a number; values beyond the int range are clamped).
int cfg_ini_int(const SettingsText& ini, const char* section, const char* key, int def);

// The value begins with the first n characters of word (ASCII case-insensitive).
bool cfg_word(const std::string& value, const char* word, size_t n);
// The same on the word's whole length.
bool cfg_word(const std::string& value, const char* word);

// The value read as a number from its start (0 when none). False for a value
// that is not finite (such as "1e999"): the caller keeps its field.
bool cfg_value_number(const std::string& value, double* out);
// The first number of the value at or after the first number character.
bool cfg_value_first_number(const std::string& value, double* out);
// Up to n numbers: the first at the first number character, each further one
// after the next comma (missing ones are 0). False when any is not finite.
bool cfg_value_number_list(const std::string& value, double* out, int n);
// A finite double that fits a float is stored; false otherwise (field kept).
bool cfg_store_float(double v, float* out);

// One section group of the reading order each.
void cfg_read_optimize_section(const SettingsText& ini);
void cfg_read_define_first(const SettingsText& ini);   // [Define] up to IME VERSION
void cfg_read_define_colours(const SettingsText& ini); // the 24 colour keys
void cfg_read_define_last(const SettingsText& ini);    // ANGLE-A .. THIN Y-EDGE
void cfg_read_editor_sections(const SettingsText& ini);// [ExecEditor], [ExecSelf]
void cfg_read_mouse_section(const SettingsText& ini);
void cfg_read_save_section(const SettingsText& ini);
void cfg_read_sync_section(const SettingsText& ini);

// [Define] colour key: BLACK, WHITE or "(r,g,b)".
void cfg_read_ini_colour(const SettingsText& ini, const char* key, const char* def, PlatColor* out);
// The settings' light (ViewSettings) and its angles from a light vector; a
// vector of length 0 keeps the current one.
void cfg_set_light_vector(double x, double y, double z);
