// The command line: the text the program was started with becomes
// StartupOptions (app/startup_options.h) and the path and parameter fields of
// other records, once, after the plug-in modules are loaded and before the
// settings file is read.
//
// Switches start with "-" or "/" (a word that starts with "/" and holds a
// further "/" or names an existing file is a path, not a switch); the letters
// are compared without regard to case. Bare arguments are sorted by their
// extension: ".INI" settings, ".CTC" colour scheme, ".TTL", ".CTL", ".MTL"
// definition files, ".DMF", ".STL" the work, anything else the NC program.
#pragma once

#include <string>
#include <vector>

// Parses the whole text (without the program name).
void app_parse_command_line(const std::string& text);

// The command-line text of the program's arguments: joined by blanks, an
// argument that holds a blank or is empty in double quotes.
std::string app_join_arguments(int argc, char** argv);

// Copies one file name at *cursor into *dest and leaves the cursor behind it
// (behind the closing quote of a quoted name). A quoted name runs to the
// closing quote, any other to the next blank or the end. ".DMF" is appended
// unless the name ends in ".DMF" or ".STL" (any case). For the work, the
// reference and the merge files.
void app_read_work_file_token(const char** cursor, std::string* dest);
