// The decoder's colour rule, written out for the tests: each channel keeps
// its top 4 bits in the top 4 bits of its 5-6-5 field.
#pragma once

#include <cstdint>

#include "gifenc/ArtSource.h"

inline uint16_t Expected565(ArtColour c)
{
    return static_cast<uint16_t>(((c.r >> 4) << 12) | ((c.g >> 4) << 7) | ((c.b >> 4) << 1));
}
