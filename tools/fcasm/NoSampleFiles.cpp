// The sample-file reader of an assembler that reads no files (the small host
// fcasm, whose sources must not name any: AsmOptions::allowFileReads is
// false there, so this is never reached from a source it assembles).
#include "fcasm/SampleFile.h"

bool ReadWavSamplePoints(const std::vector<uint8_t>&, uint32_t, size_t, std::vector<uint8_t>*,
                         std::string* error)
{
    *error = "this assembler reads no sample files";
    return false;
}
