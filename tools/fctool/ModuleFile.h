// Reading a module file for the commands that play it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ToolCommandLine;

// Reads the module file at `path` ("-" for the standard input) and checks
// that it is well-formed. On failure prints one line "PROGRAM COMMAND: PATH:
// what is wrong" and returns false.
bool ReadWellFormedModule(const ToolCommandLine& commandLine, const std::string& path,
                          std::vector<uint8_t>* module);
