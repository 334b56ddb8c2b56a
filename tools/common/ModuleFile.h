// The one reader of module files for every native program: fctool's
// commands, `ornavel --module` and `ornavel-capture --module`. A file is read
// up to MaxModuleFileBytes (1449204 bytes, player/ModuleFileLimit.h); "-" is
// the standard input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/ModuleFileLimit.h"

// The name a module's path is shown by in messages: "standard input" for "-".
std::string ShownInputName(const std::string& path);

// Reads the module file at `path` as it is, without checking it. A file over
// the limit is refused with "N bytes: larger than any module file (at most
// 1449204 bytes)". On failure returns false with *error set to one line
// saying what is wrong, without the file name.
bool ReadModuleFile(const std::string& path, std::vector<uint8_t>* module, std::string* error);

// Reads the module file at `path` and checks it as the player's checked
// loader does: only a module the player plays is taken.
bool ReadWellFormedModule(const std::string& path, std::vector<uint8_t>* module,
                          std::string* error);
