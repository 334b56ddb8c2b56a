// Fuzz target: libornavel-fc's C interface over a module from outside.
//
// The input is the module file, as for fuzz_module (an input without a magic
// is tried once more with the magic its first byte chooses). What is done
// with it comes from a small generator seeded with a hash of the input, so
// that the seeds are plain modules and every change of them changes the
// calls too: the setters (in range or not), a jump, renders of 16-bit and
// float frames in odd cuts, seeks forward and back, pass lengths, names.
//
// Besides the sanitizers, the target stops on:
// - probe of the whole input answering 2 where open refuses it or otherwise
//   where it opens, probe of the header alone answering otherwise than of
//   the whole, a refusal without words or a code, open and open2 giving
//   different words;
// - a seek whose frames differ from the stream from the start at that frame,
//   or tell not where the seek and the renders put it;
// - render_float other than render / 32768;
// - frames_of_passes(1) other than pass_frames, or fewer frames for more
//   passes; a name with a byte outside printable ASCII.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ornavel/fc.h"

namespace {

[[noreturn]] void Fail(const char* what, unsigned long long detail)
{
    std::fprintf(stderr, "fuzz_lib: %s (%llu)\n", what, detail);
    std::abort();
}

struct Random {
    uint64_t state;
    uint32_t Next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    }
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }
};

uint64_t Hash(const uint8_t* data, size_t size)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

using Song = ornavel_fc*;

struct Settings {
    int stereo;
    unsigned voices;
    int start;
};

// The same settings on a song; the setters' answers are checked against
// their ranges.
void Apply(Song song, const Settings& s)
{
    const bool stereoOk = s.stereo >= -1 && s.stereo <= 100;
    if ((ornavel_fc_set_stereo(song, s.stereo) == 0) != stereoOk) Fail("set_stereo", s.stereo);
    if ((ornavel_fc_set_voices(song, s.voices) == 0) != (s.voices <= 0xF))
        Fail("set_voices", s.voices);
    const bool startOk = s.start >= 0 && s.start < ornavel_fc_entry_count(song);
    if ((ornavel_fc_set_start(song, s.start) == 0) != startOk) Fail("set_start", s.start);
}

int Channels(const Settings& s)
{
    return s.stereo >= -1 && s.stereo <= 100 && s.stereo != -1 ? 2 : 1;
}

void CheckOpen(const uint8_t* data, size_t size)
{
    char why[256], words[256];
    int code = -1;
    Song song = ornavel_fc_open2(data, size, &code, why, sizeof why);
    const int probe = ornavel_fc_probe(data, size, size);
    if ((probe == 2) != (song != nullptr)) Fail("probe of the whole against open", probe);
    if (song) {
        if (code != ORNAVEL_FC_OK || why[0] != '\0') Fail("a song with a code", code);
        ornavel_fc_close(song);
        return;
    }
    if (code <= ORNAVEL_FC_OK || why[0] == '\0') Fail("a refusal without a code or words", code);
    const bool magic =
        size >= 4 && (std::memcmp(data, "SMOD", 4) == 0 || std::memcmp(data, "FC14", 4) == 0);
    if (probe != (magic ? 1 : 0)) Fail("probe of a refused file", probe);
    Song plain = ornavel_fc_open(data, size, words, sizeof words);
    if (plain || std::strcmp(why, words) != 0) Fail("open and open2 differ", 0);
    if (std::strcmp(ornavel_fc_strerror(code), "unknown error") == 0) Fail("strerror", code);
}

void CheckHeadProbe(const uint8_t* data, size_t size)
{
    if (size < 4) return;
    const size_t header = std::memcmp(data, "FC14", 4) == 0 ? 180 : 100;
    if (size < header) return;
    if (ornavel_fc_probe(data, header, size) != ornavel_fc_probe(data, size, size))
        Fail("probe of the header against the whole", size);
}

void CheckNames(Song song)
{
    for (int kind = -1; kind <= 4; ++kind) {
        const int count = ornavel_fc_count(song, kind);
        if (count < 0 || count > 255 + 90) Fail("count", unsigned(count));
        for (int i = -1; i <= 256; ++i) {
            const char* name = ornavel_fc_name(song, kind, i);
            if (!name) continue;
            if ((kind < 0 || kind > 3 || i < 0 || i > 255)) Fail("a name out of range", i);
            for (const char* c = name; *c; ++c) {
                if (*c < 0x20 || *c > 0x7E) Fail("a name byte", uint8_t(*c));
            }
        }
    }
    const int format = ornavel_fc_format(song);
    if (format != 13 && format != 14) Fail("format", unsigned(format));
}

void CheckPasses(Song song, Random& random)
{
    const uint64_t one = ornavel_fc_pass_frames(song);
    if (ornavel_fc_frames_of_passes(song, 1) != one) Fail("frames_of_passes(1)", one);
    if (ornavel_fc_frames_of_passes(song, 0) != 0) Fail("frames_of_passes(0)", 0);
    // At most three passes: each walk is up to two million ticks.
    const unsigned n = 2 + random.Below(2);
    const uint64_t more = ornavel_fc_frames_of_passes(song, n);
    if (more < one) Fail("more passes, fewer frames", more);
}

// The stream from the start, then renders and seeks on a second song with
// the same settings, compared with it.
void CheckStream(const uint8_t* data, size_t size, Random& random)
{
    Song reference = ornavel_fc_open(data, size, nullptr, 0);
    Song song = ornavel_fc_open(data, size, nullptr, 0);
    if (!reference || !song) Fail("open of an accepted module", 0);
    Settings s{int(random.Below(110)) - 3, random.Below(20), int(random.Below(6)) - 1};
    Apply(reference, s);
    Apply(song, s);
    const size_t channels = size_t(Channels(s));
    const size_t length = 11025 * (1 + random.Below(5)) + random.Below(11025);
    std::vector<int16_t> stream(length * channels);
    ornavel_fc_render(reference, stream.data(), length);
    if (ornavel_fc_tell(reference) != length) Fail("tell after the stream", length);

    std::vector<int16_t> got(length * channels);
    std::vector<float> floats(length * channels);
    uint64_t at = 0;  // where the song stands
    const int steps = 4 + int(random.Below(12));
    for (int step = 0; step < steps; ++step) {
        const uint32_t what = random.Below(8);
        if (what < 3) {
            at = random.Below(uint32_t(length));
            if (ornavel_fc_seek(song, at) != 0) Fail("seek", at);
        } else if (what == 3) {
            ornavel_fc_position(song, nullptr, nullptr, nullptr);
            ornavel_fc_loops(song);
            ornavel_fc_voice_level(song, int(random.Below(6)) - 1);
        }
        if (ornavel_fc_tell(song) != at) Fail("tell", at);
        const size_t n = std::min<size_t>(length - size_t(at), 1 + random.Below(14000));
        if (n == 0) continue;
        const int16_t* expected = stream.data() + size_t(at) * channels;
        if (what == 4) {
            ornavel_fc_render_float(song, floats.data(), n);
            for (size_t i = 0; i < n * channels; ++i) {
                if (floats[i] != float(expected[i]) / 32768.0f) Fail("render_float", at + i);
            }
        } else {
            // In two pieces.
            const size_t first = random.Below(uint32_t(n + 1));
            ornavel_fc_render(song, got.data(), first);
            ornavel_fc_render(song, got.data() + first * channels, n - first);
            if (std::memcmp(got.data(), expected, n * channels * sizeof(int16_t)) != 0)
                Fail("frames after a seek differ from the stream from the start", at);
        }
        at += n;
    }
    // A jump leaves the course; a seek comes back to it.
    if (ornavel_fc_jump(song, int(random.Below(300)) - 10) == 0) {
        ornavel_fc_render(song, got.data(), 1 + random.Below(20000));
    }
    at = random.Below(uint32_t(length));
    ornavel_fc_seek(song, at);
    const size_t n = length - size_t(at);
    ornavel_fc_render(song, got.data(), n);
    if (std::memcmp(got.data(), stream.data() + size_t(at) * channels,
                    n * channels * sizeof(int16_t)) != 0)
        Fail("a seek after a jump", at);

    CheckPasses(song, random);
    CheckNames(song);
    ornavel_fc_close(reference);
    ornavel_fc_close(song);
}

void Run(const uint8_t* data, size_t size)
{
    CheckOpen(data, size);
    CheckHeadProbe(data, size);
    if (ornavel_fc_probe(data, size, size) != 2) return;
    Random random{Hash(data, size)};
    CheckStream(data, size, random);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run(data, size);
    if (size >= 4 && std::memcmp(data, "SMOD", 4) != 0 && std::memcmp(data, "FC14", 4) != 0) {
        std::vector<uint8_t> changed(data, data + size);
        std::memcpy(changed.data(), (data[0] & 1) ? "FC14" : "SMOD", 4);
        Run(changed.data(), changed.size());
    }
    return 0;
}
