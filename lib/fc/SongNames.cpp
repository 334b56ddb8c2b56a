/*
 * Decodes a module's names into four maps, escaping each as it is stored, so that a later lookup
 * is a plain find.
 */
#include "fc/SongNames.h"

#include "player/ModuleNames.h"

namespace {

// QuoteText's escapes without its quotes.
std::string Printable(const std::string& name)
{
    const std::string quoted = QuoteText(name, 0);
    return quoted.substr(1, quoted.size() - 2);
}

void Take(std::map<int, std::string>& to, const std::map<int, std::string>& from)
{
    for (const auto& [number, name] : from) to[number] = Printable(name);
}

}  // namespace

SongNames ReadSongNames(const uint8_t* file, size_t size)
{
    SongNames names;
    ModuleNames decoded;
    size_t moduleSize = 0;
    // A failed decode leaves all four maps empty, so every lookup then gives null.
    if (!DecodeModuleNames(file, size, &decoded, &moduleSize)) return names;
    Take(names.byKind[0], decoded.patterns);
    Take(names.byKind[1], decoded.frequencySequences);
    Take(names.byKind[2], decoded.volumeSequences);
    Take(names.byKind[3], decoded.sounds);
    return names;
}

const char* SongNameOf(const SongNames& names, int kind, int index)
{
    if (kind < 0 || kind > 3) return nullptr;
    const auto found = names.byKind[kind].find(index);
    // The pointer is into the string held by `names`, and is valid only while that entry lives
    // unchanged.
    return found == names.byKind[kind].end() ? nullptr : found->second.c_str();
}
