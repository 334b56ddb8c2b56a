// Fuzz target: fcasm source text through AssembleModule (every error, the
// warnings, the names kept after the module), its `file` statements reading
// from an in-memory table of WAV and raw files (WavFiles below), and fctool
// info (text and --json) and dis --samples on what it assembles
// (FuzzSurfaces.h).
//
// Besides the sanitizers, the target stops on:
// - a failure that leaves module bytes behind, that has no error or more
//   than the limit, or one of whose messages is empty or more than one line,
//   or does not begin with the source's name;
// - a warning that is more than one line or does not name the source;
// - a module larger than the size limit;
// - an assembled module that the player's check accepts but the
//   disassembler cannot print back to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FuzzSurfaces.h"
#include "fcasm/FcAsm.h"
#include "fcasm/SampleFile.h"
#include "player/Player.h"

namespace {

const char* const SourceName = "fuzz.fcs";

void Le(std::vector<uint8_t>* out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

// A PCM WAV file: `frames` frames of a falling saw at `rate`, or a
// WAVE_FORMAT_EXTENSIBLE header when `extensible`.
std::vector<uint8_t> Wav(uint32_t rate, int channels, int bits, uint32_t frames,
                         bool extensible = false)
{
    const uint32_t align = uint32_t(channels * bits / 8), bytes = frames * align;
    const uint32_t fmt = extensible ? 40 : 16;
    std::vector<uint8_t> w = {'R', 'I', 'F', 'F'};
    Le(&w, 4 + 8 + fmt + 8 + bytes + (bytes & 1), 4);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Le(&w, fmt, 4);
    Le(&w, extensible ? 0xFFFE : 1, 2);
    Le(&w, uint32_t(channels), 2);
    Le(&w, rate, 4);
    Le(&w, rate * align, 4);
    Le(&w, align, 2);
    Le(&w, uint32_t(bits), 2);
    if (extensible) {
        Le(&w, 22, 2);
        Le(&w, uint32_t(bits), 2);
        Le(&w, 0, 4);
        const uint8_t pcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        w.insert(w.end(), pcm, pcm + 16);
    }
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    Le(&w, bytes, 4);
    for (uint32_t i = 0; i < frames * uint32_t(channels); ++i) {
        const uint32_t v = (i * 2654435761u) >> 16;
        if (bits == 8)
            w.push_back(uint8_t(v));
        else
            Le(&w, v & 0xFFFF, 2);
    }
    if (bytes & 1) w.push_back(0);
    return w;
}

// The files a source may read: WAVs at the rate samples are kept at and at
// others, 8 and 16 bits, mono and stereo, one cut short, and a raw file.
const std::map<std::string, std::vector<uint8_t>>& WavFiles()
{
    static const std::map<std::string, std::vector<uint8_t>> files = [] {
        std::map<std::string, std::vector<uint8_t>> f;
        f["a.wav"] = Wav(8287, 1, 8, 64);
        f["b.wav"] = Wav(44100, 2, 16, 500);
        f["c.wav"] = Wav(22050, 1, 16, 333);
        f["d.wav"] = Wav(11025, 1, 16, 100, true);
        f["e.wav"] = Wav(96000, 1, 8, 3000);
        std::vector<uint8_t> cut = Wav(16000, 1, 16, 200);
        cut.resize(cut.size() - 7);
        f["cut.wav"] = cut;
        f["s.raw"] = std::vector<uint8_t>(64, 0x41);
        return f;
    }();
    return files;
}
const size_t ModuleLimit = size_t(1) << 20;

[[noreturn]] void Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "fuzz_asm: %s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    AsmOptions options;
    // The files by the path the source gives (it has no folder of its own).
    options.readFile = InMemoryFileReader(
        [&](const std::string& path) -> const std::vector<uint8_t>* {
            const auto& table = WavFiles();
            auto found = table.find(path);
            return found == table.end() ? nullptr : &found->second;
        },
        "no such file");
    options.decodeSound = SoundFileDecoder();
    options.maxModuleSize = ModuleLimit;
    options.keepNames = true;
    std::vector<uint8_t> module;
    AsmDiagnostics diagnostics;
    auto checkLine = [](const std::string& line) {
        if (line.empty()) Fail("an empty message", "");
        if (line.find('\n') != std::string::npos) Fail("a message of more than one line", line);
        if (line.compare(0, std::strlen(SourceName) + 1, std::string(SourceName) + ":") != 0) {
            Fail("a message that does not name the source", line);
        }
    };
    if (!AssembleModule(text, SourceName, options, &module, &diagnostics)) {
        if (!module.empty()) Fail("a failed assembly left module bytes", "");
        if (diagnostics.errors.empty()) Fail("a failed assembly without a message", "");
        if (diagnostics.errors.size() > options.maxErrors) Fail("more errors than the limit", "");
        for (const std::string& e : diagnostics.errors) checkLine(e);
        return 0;
    }
    for (const std::string& w : diagnostics.warnings) checkLine(w);
    std::string error;
    // The module and at most 65536 bytes of names after it.
    if (module.size() > ModuleLimit + 65536)
        Fail("a module above the limit", std::to_string(module.size()));
    if (CheckModuleImage(module.data(), module.size(), nullptr) == 0) {
        // dis --samples must print it, and its text assemble to these bytes, names included.
        fuzzsurfaces::RunDisSamples(module.data(), module.size(), true);
    }
    fuzzsurfaces::RunInfo(module.data(), module.size());
    return 0;
}
