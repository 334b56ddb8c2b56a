// The text form of a Future Composer module (described in docs/fcasm.md):
// an assembler from text to module bytes and a disassembler back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AsmOptions {
    bool allowFileReads = true;            // false: a `file` statement is an error
    size_t maxModuleSize = size_t(1) << 24;  // bytes; a larger module is an error
};

// Assembles `text`; `fileName` names the source in messages and is the base
// of relative `file` paths. On failure returns false, leaves *module empty and
// sets *error to one line "FILE:LINE:COL: message".
bool AssembleModuleText(const std::string& text, const std::string& fileName,
                        const AsmOptions& options, std::vector<uint8_t>* module,
                        std::string* error);

// Prints the `size` bytes at `module` in the text form. The text assembles
// (without reading files) back to exactly these bytes; the function checks
// that before it returns true. On failure sets *error to one line.
bool DisassembleModule(const uint8_t* module, size_t size, std::string* text,
                       std::string* error);
