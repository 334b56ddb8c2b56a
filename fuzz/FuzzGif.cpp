// Fuzz target: a picture from outside through GifDecoder::DecodeSized into a
// bounded output.
//
// Each input gets a decoder of its own (the start state of the one static
// decoder of the program). Besides the sanitizers, the target stops on:
// - a pixel count beyond the output;
// - a second decode of the same picture by the same decoder (its tables as
//   the first one left them) that gives another result or other pixels;
// - a picture that DecodeSized decodes to the end code while the unguarded
//   Decode, given the same bytes and an output of exactly that many pixels,
//   does not give 1 or writes other pixels (ASan catches it writing more).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/GifDecoder.h"

namespace {

enum : size_t {
    OutputPixels = 65536,  // room for pictures up to 256 x 256
    // Decode copies a whole sub-block once its length byte is read, so it
    // gets the input with room for one sub-block behind it.
    DecodeSlack = 256,
};

[[noreturn]] void Fail(const char* what, long detail)
{
    std::fprintf(stderr, "fuzz_gif: %s (%ld)\n", what, detail);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GifDecoder decoder;
    std::vector<Rgb565> first(OutputPixels, 0xDEAD);
    size_t firstCount = 0;
    const GifStatus status =
        decoder.DecodeSized(data, size, first.data(), first.size(), &firstCount);
    if (firstCount > first.size())
        Fail("more pixels counted than the output holds", long(firstCount));
    if (status == GifShortHeader || status == GifBadCodeSize || status == GifNoTables) {
        if (firstCount != 0) Fail("pixels written before the stream was started", long(firstCount));
    }
    for (size_t i = firstCount; i < first.size(); ++i) {
        if (first[i] != 0xDEAD) Fail("a pixel written past the count", long(i));
    }

    std::vector<Rgb565> again(OutputPixels, 0xDEAD);
    size_t againCount = 0;
    const GifStatus second =
        decoder.DecodeSized(data, size, again.data(), again.size(), &againCount);
    if (second != status) Fail("the second decode gives another result", long(second));
    if (againCount != firstCount) Fail("the second decode gives another count", long(againCount));
    if (std::memcmp(first.data(), again.data(), firstCount * sizeof(Rgb565)) != 0) {
        Fail("the second decode gives other pixels", 0);
    }

    if (status == GifOk) {
        std::vector<uint8_t> padded(data, data + size);
        padded.resize(size + DecodeSlack, 0);
        // Exactly as many pixels as the sized decode wrote: any more is a
        // heap overflow that ASan reports.
        Rgb565* plain = new Rgb565[firstCount == 0 ? 1 : firstCount];
        GifDecoder unguarded;
        const int result = unguarded.Decode(padded.data(), plain);
        if (result != 1) Fail("Decode does not reach the end code", result);
        if (std::memcmp(plain, first.data(), firstCount * sizeof(Rgb565)) != 0) {
            Fail("Decode writes other pixels", 0);
        }
        delete[] plain;
    }
    return 0;
}
