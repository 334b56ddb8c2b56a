// Reading a module file for the commands that play it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the module file at `path` and checks that it is well-formed. On
// failure prints one line "fctool: PATH: what is wrong" and returns false.
bool ReadWellFormedModule(const std::string& path, std::vector<uint8_t>* module);
