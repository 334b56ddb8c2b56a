// Small Future Composer modules for tests, built from readable tables: the
// builder lays out header, sequence, patterns, frequency sequences, volume
// sequences, sample data and (1.4) waveforms one after the other, in that
// order, and fills in the header's offsets and sizes.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace testmodule {

using Bytes = std::vector<uint8_t>;

struct Sample {
    uint16_t length = 0;      // words
    uint16_t loopStart = 0;   // bytes
    uint16_t loopLength = 0;  // words
    Bytes data;               // the sound; padded with zeros to 2 * length when shorter
};

// A sequence entry: pattern, note transpose and sound transpose per voice,
// then the speed.
inline std::array<uint8_t, 13> Entry(std::array<uint8_t, 4> patterns, uint8_t speed = 0,
                                     std::array<int8_t, 4> noteTranspose = {0, 0, 0, 0},
                                     std::array<int8_t, 4> soundTranspose = {0, 0, 0, 0})
{
    std::array<uint8_t, 13> e{};
    for (int v = 0; v < 4; ++v) {
        e[3 * v] = patterns[v];
        e[3 * v + 1] = uint8_t(noteTranspose[v]);
        e[3 * v + 2] = uint8_t(soundTranspose[v]);
    }
    e[12] = speed;
    return e;
}

// A pattern from (note byte, info byte) rows; the rest of the 32 rows empty.
inline Bytes Pattern(std::initializer_list<std::pair<uint8_t, uint8_t>> rows)
{
    Bytes p;
    for (const auto& r : rows) {
        p.push_back(r.first);
        p.push_back(r.second);
    }
    return p;
}

// A volume sequence: speed, frequency sequence, vibrato speed, depth and
// delay, then the volume program.
inline Bytes Instrument(uint8_t speed, uint8_t frequencySequence, uint8_t vibratoSpeed,
                        uint8_t vibratoDepth, uint8_t vibratoDelay, Bytes program)
{
    Bytes s{speed, frequencySequence, vibratoSpeed, vibratoDepth, vibratoDelay};
    s.insert(s.end(), program.begin(), program.end());
    return s;
}

struct Module {
    bool version14 = false;
    std::vector<std::array<uint8_t, 13>> sequence;
    std::vector<Bytes> patterns;            // each padded with zeros to 64 bytes
    std::vector<Bytes> frequencySequences;  // each padded with zeros to 64 bytes
    std::vector<Bytes> volumeSequences;     // each padded with zeros to 64 bytes
    std::array<Sample, 10> samples;
    bool extraSampleBytes = true;           // the two bytes after each sample longer than a word
    std::array<uint8_t, 80> waveLengths{};  // 1.4 only, in words as stored
    Bytes waveData;                         // 1.4 only, placed right after the samples

    // Offsets of the blocks in the last built image.
    mutable uint32_t patternOffset = 0, frequencyOffset = 0, volumeOffset = 0, sampleOffset = 0;

    Bytes Build() const
    {
        const uint32_t header = version14 ? 180 : 100;
        Bytes m(header, 0);
        const char* magic = version14 ? "FC14" : "SMOD";
        for (int i = 0; i < 4; ++i) m[size_t(i)] = uint8_t(magic[i]);
        for (const auto& e : sequence) m.insert(m.end(), e.begin(), e.end());
        auto blocks = [&m](const std::vector<Bytes>& list) {
            uint32_t at = uint32_t(m.size());
            for (const Bytes& b : list) {
                Bytes block = b;
                block.resize(64, 0);
                m.insert(m.end(), block.begin(), block.end());
            }
            return at;
        };
        patternOffset = blocks(patterns);
        frequencyOffset = blocks(frequencySequences);
        volumeOffset = blocks(volumeSequences);
        sampleOffset = uint32_t(m.size());
        for (const Sample& s : samples) {
            if (s.length <= 1) continue;
            Bytes sound = s.data;
            sound.resize(size_t(2) * s.length, 0);
            m.insert(m.end(), sound.begin(), sound.end());
            if (extraSampleBytes) {
                m.push_back(0);
                m.push_back(0);
            }
        }
        const uint32_t waveOffset = uint32_t(m.size());
        if (version14) m.insert(m.end(), waveData.begin(), waveData.end());

        auto put32 = [&m](size_t at, uint32_t v) {
            m[at] = uint8_t(v >> 24);
            m[at + 1] = uint8_t(v >> 16);
            m[at + 2] = uint8_t(v >> 8);
            m[at + 3] = uint8_t(v);
        };
        auto put16 = [&m](size_t at, uint16_t v) {
            m[at] = uint8_t(v >> 8);
            m[at + 1] = uint8_t(v);
        };
        put32(4, uint32_t(13 * sequence.size()));
        put32(8, patternOffset);
        put32(12, uint32_t(64 * patterns.size()));
        put32(16, frequencyOffset);
        put32(20, uint32_t(64 * frequencySequences.size()));
        put32(24, volumeOffset);
        put32(28, uint32_t(64 * volumeSequences.size()));
        put32(32, sampleOffset);
        put32(36, version14 ? waveOffset : waveOffset - sampleOffset);
        for (int i = 0; i < 10; ++i) {
            put16(40 + 6 * size_t(i), samples[size_t(i)].length);
            put16(42 + 6 * size_t(i), samples[size_t(i)].loopStart);
            put16(44 + 6 * size_t(i), samples[size_t(i)].loopLength);
        }
        if (version14) {
            for (int k = 0; k < 80; ++k) m[100 + size_t(k)] = waveLengths[size_t(k)];
        }
        return m;
    }
};

// Writes a big-endian 32-bit field into a built image.
inline void Put32(Bytes& m, size_t at, uint32_t v)
{
    m[at] = uint8_t(v >> 24);
    m[at + 1] = uint8_t(v >> 16);
    m[at + 2] = uint8_t(v >> 8);
    m[at + 3] = uint8_t(v);
}

}  // namespace testmodule
