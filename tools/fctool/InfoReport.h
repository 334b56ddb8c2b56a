// What fctool info shows of one module file, for callers other than the
// command (the fuzz targets).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text `fctool info FILE` prints for a file named `file` that holds
// `bytes` (empty for one that is no module: only an error line is shown).
std::string FctoolInfoText(const std::string& file, const std::vector<uint8_t>& bytes);

// The JSON line of `fctool info --json FILE` for the same, with its newline.
std::string FctoolInfoJson(const std::string& file, const std::vector<uint8_t>& bytes);
