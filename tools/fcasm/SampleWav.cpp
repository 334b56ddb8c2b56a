#include "fcasm/SampleWav.h"

#include "common/ToolSupport.h"
#include "player/SongTables.h"

namespace {

// The clock of the Amiga's sound hardware: a voice plays clock / period
// points a second.
constexpr uint32_t kAmigaClock = 3546895;

}  // namespace

uint32_t NoteRate(int note)
{
    if (note < 0 || note > HighestTableNote) return 0;
    const uint32_t period = PeriodTable[note];
    return (kAmigaClock + period / 2) / period;
}

std::vector<uint8_t> EncodeWavSample(const uint8_t* points, size_t count)
{
    const uint32_t dataBytes = uint32_t(count);
    std::vector<uint8_t> out(WavHeaderBytes);
    out.reserve(WavHeaderBytes + count + 1);
    MakeWavHeader(out.data(), 1, 8, SampleWavRate, dataBytes);
    // The addition is cut to 8 bits, which turns the signed byte into the unsigned one: 0x80
    // (-128) becomes 0, and 0xFF (-1) becomes 127.
    for (size_t i = 0; i < count; ++i) out.push_back(uint8_t(points[i] + 128));
    // The padding byte is not part of dataBytes, so the header gives the true number of points.
    if (dataBytes & 1) out.push_back(0);
    return out;
}
