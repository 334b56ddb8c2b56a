// The names block that fctool asm appends to a module, read and written.
#include "player/ModuleNames.h"

#include <cstring>

#include "player/ModuleFormat.h"

namespace {

const char kTag[4] = {'F', 'C', 'N', 'M'};
// FrameSize is the opening tag, the 32-bit size and the closing tag: the 12 bytes of a block
// without items.
enum : size_t { MaxNameLength = 64, FrameSize = 4 + 4 + 4 };

// The length goes out as one byte, and the name must have 1..64 bytes, since DecodeModuleNames
// refuses the whole block for any other length.
void PutName(std::vector<uint8_t>& out, const std::string& name)
{
    out.push_back(uint8_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}

void PutNumbered(std::vector<uint8_t>& out, char kind, const std::map<int, std::string>& names)
{
    for (const auto& [number, name] : names) {
        out.push_back(uint8_t(kind));
        out.push_back(uint8_t(number));
        PutName(out, name);
    }
}

}  // namespace

bool ModuleNames::Empty() const { return Count() == 0; }

size_t ModuleNames::Count() const
{
    size_t n = patterns.size() + frequencySequences.size() + volumeSequences.size() + sounds.size();
    // The outer map counts sequences, not labels, so the inner sizes are summed. A sequence whose
    // inner map is empty adds nothing.
    for (const auto& block : labels) n += block.second.size();
    return n;
}

std::vector<uint8_t> EncodeModuleNames(const ModuleNames& names)
{
    std::vector<uint8_t> out;
    if (names.Empty()) return out;
    out.insert(out.end(), kTag, kTag + 4);
    PutNumbered(out, 'p', names.patterns);
    PutNumbered(out, 'f', names.frequencySequences);
    PutNumbered(out, 'v', names.volumeSequences);
    PutNumbered(out, 's', names.sounds);
    for (const auto& [block, positions] : names.labels) {
        for (const auto& [position, name] : positions) {
            out.push_back('l');
            out.push_back(uint8_t(block.first));
            out.push_back(uint8_t(block.second));
            out.push_back(uint8_t(position));
            PutName(out, name);
        }
    }
    // out holds the opening tag and the items here; the 8 adds the size field and the closing tag
    // still to come. One pattern named "abc" gives 4 + 6 + 8 = 18, written 00 00 00 12.
    const uint32_t size = uint32_t(out.size() + 8);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(size >> shift));
    out.insert(out.end(), kTag, kTag + 4);
    return out;
}

bool FindModuleNamesBlock(const uint8_t* file, size_t size, size_t* begin)
{
    if (size < FrameSize || std::memcmp(file + size - 4, kTag, 4) != 0) return false;
    const uint8_t* s = file + size - 8;
    const size_t blockSize = uint32_t(ReadU32BE(s));
    // The lower bound keeps the two tags and the size from overlapping; the upper one keeps size -
    // blockSize from wrapping below zero. A block of exactly 12 bytes passes and decodes as no
    // names.
    if (blockSize < FrameSize || blockSize > size) return false;
    if (std::memcmp(file + size - blockSize, kTag, 4) != 0) return false;
    *begin = size - blockSize;
    return true;
}

bool DecodeModuleNames(const uint8_t* file, size_t size, ModuleNames* names, size_t* moduleSize,
                       std::string* problem)
{
    *names = ModuleNames();
    *moduleSize = size;
    if (problem) problem->clear();
    size_t begin = 0;
    if (!FindModuleNamesBlock(file, size, &begin)) return false;

    // Items gather here and reach *names only once all are read, so a fault halfway leaves *names
    // empty and *moduleSize at the full size.
    ModuleNames found;
    size_t at = begin + 4;
    const size_t end = size - 8;
    // at is captured by reference, so the message gives the offset reached when the fault was
    // found; the first item is at byte 4. Returning false lets callers write return fail(...).
    auto fail = [&](const std::string& why) {
        if (problem) *problem = "byte " + std::to_string(at - begin) + " of the block: " + why;
        return false;
    };
    auto name = [&](std::string* out) {
        if (at >= end) return fail("the block ends before the name's length");
        const size_t length = file[at];
        if (length == 0) return fail("a name of length 0");
        if (length > MaxNameLength)
            return fail("a name of " + std::to_string(length) + " bytes, more than 64");
        // at still stands on the length byte, hence the - 1. With 4 bytes left a length of 3 fits
        // and 4 fails.
        if (end - at - 1 < length) return fail("the block ends inside a name");
        ++at;
        out->assign(reinterpret_cast<const char*>(file + at), length);
        at += length;
        return true;
    };
    while (at < end) {
        const char kind = char(file[at]);
        std::string text;
        if (kind == 'l') {
            if (end - at < 4) return fail("the block ends inside a label");
            const char block = char(file[at + 1]);
            const int number = file[at + 2], position = file[at + 3];
            if (block != 'f' && block != 'v')
                return fail("a label of " + QuoteText(std::string(1, block)) +
                            ", neither a frequency ('f') nor a volume ('v') sequence");
            at += 4;
            if (!name(&text)) return false;
            // A second label at the same position replaces the first, as a repeated number does
            // for the other kinds below.
            found.labels[{block, number}][position] = text;
            continue;
        }
        std::map<int, std::string>* list = kind == 'p'   ? &found.patterns
                                           : kind == 'f' ? &found.frequencySequences
                                           : kind == 'v' ? &found.volumeSequences
                                           : kind == 's' ? &found.sounds
                                                         : nullptr;
        // Items carry no overall length, so an unknown kind cannot be skipped and ends the
        // reading.
        if (!list) return fail("an item of unknown kind " + QuoteText(std::string(1, kind)));
        if (end - at < 2) return fail("the block ends inside an item");
        const int number = file[at + 1];
        at += 2;
        if (!name(&text)) return false;
        (*list)[number] = text;
    }
    *names = std::move(found);
    *moduleSize = begin;
    return true;
}

std::string QuoteText(const std::string& text, size_t limit)
{
    std::string out = "'";
    for (char c : text) {
        // Plain char may be signed; unsigned keeps bytes from 0x80 on above 0x7F and the digit
        // index within 0..15.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) {
            static const char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += c;
        }
        // Tested after a whole byte, so an escape is never split. The opening quote counts too:
        // with limit 40, plain text stops after 40 characters and escaped bytes after 10 (1 + 10 *
        // 4 = 41).
        if (limit > 0 && out.size() > limit) {
            out += "...";
            break;
        }
    }
    return out + "'";
}
