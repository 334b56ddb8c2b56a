// Numbers as bytes, the one helper for it in the tools: little-endian for
// WAV, GIF and raw sound files, big-endian for the module format. The
// module's big-endian fields are read with the format's own ReadU16BE and
// ReadU32BE (player/ModuleFormat.h), which the player's loader uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/ModuleFormat.h"

inline uint32_t ReadU16LE(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

inline uint32_t ReadU32LE(const uint8_t* p) { return ReadU16LE(p) | ReadU16LE(p + 2) << 16; }

inline void PutU16LE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void PutU32LE(uint8_t* p, uint32_t v)
{
    PutU16LE(p, v & 0xFFFF);
    PutU16LE(p + 2, v >> 16);
}

inline void PutU16BE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

inline void PutU32BE(uint8_t* p, uint32_t v)
{
    PutU16BE(p, v >> 16);
    PutU16BE(p + 2, v & 0xFFFF);
}

inline void AppendU16LE(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[2];
    PutU16LE(b, v);
    out.insert(out.end(), b, b + 2);
}

inline void AppendU32LE(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    PutU32LE(b, v);
    out.insert(out.end(), b, b + 4);
}

inline void AppendU32BE(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    PutU32BE(b, v);
    out.insert(out.end(), b, b + 4);
}
