// Helpers for the assembler tests: modules written as readable byte tables.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "fcasm/FcAsm.h"
#include "fcasm/SampleFile.h"

// A module image built up by offsets; it grows with zeros as needed.
struct ModuleBytes {
    std::vector<uint8_t> bytes;

    // Bytes already present are overwritten and the image never shrinks here, so blocks can be put
    // in any order. With 121 bytes held, two values at 175 make it 177 long, with 121 to 174 zero.
    void Put(size_t offset, std::initializer_list<uint8_t> values)
    {
        if (bytes.size() < offset + values.size()) bytes.resize(offset + values.size(), 0);
        size_t i = offset;
        for (uint8_t v : values) bytes[i++] = v;
    }
    void PutBytes(size_t offset, const std::vector<uint8_t>& values)
    {
        if (bytes.size() < offset + values.size()) bytes.resize(offset + values.size(), 0);
        for (size_t i = 0; i < values.size(); ++i) bytes[offset + i] = values[i];
    }
    // Stops before the terminating null, so a four-letter magic fills exactly offsets 0 to 3.
    void Text(size_t offset, const char* text)
    {
        for (size_t i = 0; text[i]; ++i) Put(offset + i, {uint8_t(text[i])});
    }
    void BE32(size_t offset, uint32_t v)
    {
        Put(offset, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    }
    void BE16(size_t offset, uint32_t v) { Put(offset, {uint8_t(v >> 8), uint8_t(v)}); }
    // Unlike Put, this also cuts: bytes at or past size are lost. Tests use it to fill a block's
    // unused end with zeros.
    void Resize(size_t size) { bytes.resize(size, 0); }
};

// The nine 32-bit header fields from offset 4 on.
inline void PutHeader(ModuleBytes* m, const char* magic, uint32_t seqSize, uint32_t patOff,
                      uint32_t patSize, uint32_t freqOff, uint32_t freqSize, uint32_t volOff,
                      uint32_t volSize, uint32_t sampleOff, uint32_t field36)
{
    m->Text(0, magic);
    const uint32_t f[9] = {seqSize, patOff,  patSize,   freqOff, freqSize,
                           volOff,  volSize, sampleOff, field36};
    // Field i lands at 4 + 4 * i, so seqSize is at 4 and field36 at 36.
    for (int i = 0; i < 9; ++i) m->BE32(4 + 4 * size_t(i), f[i]);
    // Must come before any block is put, since a longer image would be cut back to the bare
    // header.
    m->Resize(std::string(magic) == "FC14" ? 180 : 100);
}

// As fctool asm assembles: the names of the text kept after the module.
inline bool AssembleKeepingNames(const std::string& text, std::vector<uint8_t>* out,
                                 std::string* error)
{
    AsmOptions options;
    options.allowFileReads = false;
    options.keepNames = true;
    return AssembleModuleText(text, "test.fcs", options, out, error);
}

// Error messages start with name, and sample files named in the text are looked up beside it, so
// tests that read files pass a full path.
inline bool Assemble(const std::string& text, std::vector<uint8_t>* out, std::string* error,
                     bool allowFiles = false, const std::string& name = "test.fcs")
{
    AsmOptions options;
    options.allowFileReads = allowFiles;
    options.decodeSound = SoundFileDecoder();
    return AssembleModuleText(text, name, options, out, error);
}
