// fctool info: what modules hold, how long their songs play, whether they
// are well-formed and what in them looks like a mistake; as text or JSON.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/Cli.h"
#include "common/FileLimits.h"
#include "common/ModuleFile.h"
#include "common/ToolSupport.h"
#include "common/Utf8.h"
#include "fcasm/FcAsm.h"
#include "fcasm/ModuleLint.h"
#include "fcasm/ModuleNames.h"
#include "fctool/Commands.h"
#include "fctool/InfoReport.h"
#include "fctool/SongMeasure.h"
#include "fctool/PlayStatus.h"
#include "fctool/SongSource.h"
#include "player/ModuleFormat.h"
#include "player/Player.h"

namespace {

// Examines modules and prints the findings as text or JSON. Examine reads one file, assembling it
// first if it is module text, and ExamineBytes turns the bytes into a Report; TextOf and JsonOf
// then format that Report without looking at the bytes again. A Report is filled in stages, from
// header fields to sequence, names, warnings and song length, and examination stops at the stage
// the module does not reach. FctoolInfo runs this for the files in turn and keeps a failing exit
// code to the end, while FctoolInfoText and FctoolInfoJson offer the same output for bytes already
// in memory.
const char* const kDescription =
    "Shows what each Future Composer 1.3 or 1.4 module FILE holds: its version\n"
    "and size, the counts of sequence entries, patterns and sequences, the ten\n"
    "samples (lengths in words of 2 bytes, offsets and loop starts in bytes),\n"
    "the waveforms, the length of one pass of the song (sequence entries, rows,\n"
    "ticks, and seconds at 50 ticks a second, before it loops), whether the\n"
    "module is well-formed, and warnings about what plays but is hardly meant:\n"
    "notes whose instrument has no volume sequence (they are silent), notes\n"
    "that with the note transpose fall where the period table does not play\n"
    "them as written (48..59 sound as B-3, 72..83 as C-5, from 84 on the table\n"
    "starts again), and an end mark that ends a sequence entry for all four\n"
    "voices before the other patterns of the entry are done (which entry, how\n"
    "many rows are lost).\n"
    "Names kept in the file are listed in quotes, each byte that is no printable\n"
    "ASCII written \\xNN. Rows are counted from 0. A file larger than 1449204\n"
    "bytes is refused unread: the largest well-formed module takes 1383668\n"
    "bytes, and the names fctool asm keeps after it at most 65536.";

// This is the users' description of what JsonOf writes; a field added or changed there has to be
// changed here as well.
const char* const kFooter =
    "With --json each FILE gives one JSON object on a line of its own:\n"
    "  file                 the name as given (\"-\" for standard input)\n"
    "  error                why the file could not be read or is no module; the\n"
    "                       object then holds only file, error, wellFormed\n"
    "  bytes                the file's size in bytes\n"
    "  version, magic       \"1.3\" and \"SMOD\", or \"1.4\" and \"FC14\"\n"
    "  wellFormed           true or false\n"
    "  problem              what is wrong when not well-formed, else null\n"
    "  counts               sequenceEntries, patterns, frequencySequences,\n"
    "                       volumeSequences\n"
    "  samples              ten objects: number, lengthWords, lengthBytes,\n"
    "                       offsetBytes (from the start of the sample data),\n"
    "                       loopStartBytes, loopLengthWords, empty (length 0 or 1),\n"
    "                       name if named\n"
    "  sampleDataBytes      bytes the samples take, 2 further bytes each\n"
    "  waveforms            builtIn, count (those longer than 1 word), bytes,\n"
    "                       and for 1.4 lengthsWords (80 numbers as stored)\n"
    "  sequence             one object per entry: entry, speed (0: unchanged),\n"
    "                       bpm (750 / speed; null for 0),\n"
    "                       rows (until the first end mark of its patterns),\n"
    "                       voices (four objects: pattern, name if named,\n"
    "                       noteTranspose, soundTranspose)\n"
    "  song                 one pass: entries, rows, ticks, seconds; null when not\n"
    "                       well-formed\n"
    "  names                how many names fctool asm kept in the file (0: none)\n"
    "  nameList             one object per name: kind (pattern, frequencySequence,\n"
    "                       volumeSequence, sample, waveform,\n"
    "                       frequencySequenceLabel, volumeSequenceLabel), number,\n"
    "                       position (labels: the byte in the sequence), name\n"
    "  namesProblem         why a names block that ends the file cannot be read,\n"
    "                       else null\n"
    "  warnings             an array of lines as in the text form\n"
    "Numbers are plain JSON numbers, texts JSON strings (bytes of a file name or\n"
    "a name that are not UTF-8 become U+FFFD).\n"
    "\n"
    "Exit codes: 0 every FILE is a well-formed module (warnings or not), 2 a\n"
    "file that is unreadable, no module or not well-formed (the others are\n"
    "shown all the same), or bad arguments.";

// printf into *out.
__attribute__((format(printf, 2, 3))) void Append(std::string* out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char buf[512];
    // The result is the full length without the closing zero, even when the buffer was too small.
    // A text of 511 characters still fits in 512 bytes; one of 512 takes the second path.
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0) return;
    if (size_t(n) < sizeof buf) {
        out->append(buf, size_t(n));
        return;
    }
    // One byte more than the text, for the zero that vsnprintf writes; the final append leaves it
    // out.
    std::string big(size_t(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it is started afresh for the second pass.
    va_start(args, format);
    std::vsnprintf(&big[0], big.size(), format, args);
    va_end(args);
    out->append(big, 0, size_t(n));
}

// "1 sequence entry", "2 sequence entries".
std::string Count(long long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}


// `text` as a JSON string: control characters escaped, every byte that is
// not part of well-formed UTF-8 replaced by U+FFFD.
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        // Gives the number of bytes of the sequence at this position and its code point, or 0
        // where no well-formed sequence starts.
        const size_t n = Utf8Sequence(text, at, &code);
        if (n == 0) {
            out += "\\ufffd";
            ++at;
            continue;
        }
        if (code == '"' || code == '\\') {
            out += '\\';
            out += char(code);
        } else if (IsControlCharacter(code)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(code));
            out += buf;
        } else {
            // Whole sequences are copied as they are, so characters beyond ASCII stay UTF-8 and
            // are not escaped.
            out.append(text, at, n);
        }
        at += n;
    }
    return out + "\"";
}

// A file name as the text form shows it: as it is when it is well-formed
// UTF-8 without control characters, else each byte that is not written \xNN.
std::string ShownFileName(const std::string& text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        size_t n = Utf8Sequence(text, at, &code);
        // A backslash is escaped too, as \x5C. Otherwise a name that really contains the four
        // characters \x41 could not be told from an escaped byte.
        if (n == 0 || IsControlCharacter(code) || code == '\\') {
            // A malformed sequence has length 0 and would stall the loop; it counts as one byte. A
            // control character of several bytes gets one escape for each of them.
            n = n == 0 ? 1 : n;
            for (size_t i = 0; i < n; ++i) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X",
                              unsigned(static_cast<unsigned char>(text[at + i])));
                out += buf;
            }
        } else {
            out.append(text, at, n);
        }
        at += n;
    }
    return out;
}

// "76.80": seconds with two decimals, worked out exactly from 50 ticks a second.
std::string Seconds(long long ticks)
{
    char buf[32];
    static_assert(PlayerTicksPerSecond == 50, "a tick is 2/100 s");
    // The point is part of the format and both sides are integers, so no locale can change it, and
    // JsonOf can use the result as a JSON number. 3840 ticks give 76 and 40 * 2 = 80, hence
    // "76.80".
    std::snprintf(buf, sizeof buf, "%lld.%02lld", ticks / PlayerTicksPerSecond,
                  ticks % PlayerTicksPerSecond * 2);
    return buf;
}

// Two units are mixed here: length and loopLength count words of 2 bytes, while loopStart and
// offset count bytes, offset from the start of the sample data.
struct SampleRow {
    unsigned length, loopStart, loopLength, offset;
};

// Everything shown of one file.
struct Report {
    // Which members mean anything depends on three of them. With error set, only file and
    // errorsShown count; without headerComplete the counts, samples and waveforms keep their
    // zeros; without wellFormed the sequence, names, warnings and song stay empty.
    std::string file;
    std::string error;  // unreadable or no module: nothing else is known
    bool errorsShown = false;  // the text form's errors have been printed: no further line
    size_t bytes = 0;
    bool version14 = false;
    bool headerComplete = false;
    bool wellFormed = false;
    std::string problem;
    long long sequenceEntries = 0;
    int patterns = 0, frequencySequences = 0, volumeSequences = 0;
    SampleRow samples[SampleCount] = {};
    unsigned sampleDataBytes = 0;
    int waveCount = 0;
    unsigned waveBytes = 0;
    // Stays all zero for version 1.3, whose waveforms are built in; both printers test version14
    // before showing what belongs to it.
    uint8_t waveLengths[ModuleWaveCount] = {};
    // One sequence entry, its arrays indexed by voice. The transposes are signed, speed 0 means
    // the speed is unchanged, and rows runs until the first end mark among the four patterns.
    struct Entry {
        int speed, rows;
        int pattern[4], noteTranspose[4], soundTranspose[4];
    };
    std::vector<Entry> sequence;
    bool haveSong = false;
    long long songRows = 0, songTicks = 0;
    // The number of names of all kinds. TextOf uses it to choose between the list, the note about
    // an unreadable block, and no line at all.
    size_t names = 0;
    struct Name {
        const char* kind;      // "pattern", ... (text form)
        const char* jsonKind;  // "pattern", "frequencySequenceLabel", ...
        int number;            // of the block, the sound's sample or waveform number
        int position;          // a label's byte in its sequence, else -1
        std::string name;      // as the block holds it
    };
    std::vector<Name> nameList;
    // Lookup tables by number for JsonOf, which puts names beside samples and voices. Waveform
    // names are left out of sampleNames and appear in nameList.
    std::map<int, std::string> sampleNames, patternNames;  // number -> name, where named
    size_t namesBytes = 0;     // the names block's size, when there is one
    std::string namesProblem;  // why the block that ends the file cannot be read
    std::vector<std::string> warnings;
};

// The names of `names` in the order of the text form.
std::vector<Report::Name> NameList(const ModuleNames& names)
{
    // The kinds are string literals, so the pointers stored in the entries remain valid after this
    // function returns.
    std::vector<Report::Name> list;
    for (const auto& [n, name] : names.patterns) list.push_back({"pattern", "pattern", n, -1, name});
    for (const auto& [n, name] : names.frequencySequences)
        list.push_back({"frequency sequence", "frequencySequence", n, -1, name});
    for (const auto& [n, name] : names.volumeSequences)
        list.push_back({"volume sequence", "volumeSequence", n, -1, name});
    // Samples and waveforms share one numbering of sounds. Numbers below SampleCount are samples;
    // for the rest FirstWaveSound is subtracted, so that waveforms count from 0.
    for (const auto& [n, name] : names.sounds) {
        if (n < SampleCount)
            list.push_back({"sample", "sample", n, -1, name});
        else
            list.push_back({"waveform", "waveform", n - FirstWaveSound, -1, name});
    }
    // A label's key is the pair of sequence kind and sequence number, with 'f' for frequency
    // sequences and anything else taken as a volume sequence. Its position is kept, where the
    // other kinds store -1.
    for (const auto& [block, positions] : names.labels) {
        const bool f = block.first == 'f';
        for (const auto& [position, name] : positions)
            list.push_back({f ? "label of frequency sequence" : "label of volume sequence",
                            f ? "frequencySequenceLabel" : "volumeSequenceLabel", block.second,
                            position, name});
    }
    return list;
}

// Gathers a Report from an image in memory, never from a file. The early returns are part of the
// result: they leave later members at their defaults, which the printers rely on. A call with
// module text does not assemble it; that happens in Examine.
Report ExamineBytes(const std::string& path, const std::vector<uint8_t>& m)
{
    Report r;
    r.file = path;
    r.bytes = m.size();
    ModuleProblem problem;
    ModuleHeader h;
    const int check = ReadModuleHeader(m.data(), m.size(), &h, &problem);
    // A result of 1 means the bytes are no module at all, so even the version would be meaningless
    // and nothing but the error is kept.
    if (check == 1) {
        r.error = problem.text;
        return r;
    }
    r.version14 = h.version14;
    // Any other non-zero result is a module with a fault. It is recorded, and the header is still
    // shown as far as it is there.
    r.wellFormed = check == 0;
    if (!r.wellFormed) r.problem = problem.text;
    // A file cut off inside its header has no complete tables to copy, so the report ends with
    // version, size and problem.
    if (m.size() < size_t(h.headerSize)) return r;
    r.headerComplete = true;

    r.sequenceEntries = h.sequenceCount;
    r.patterns = h.patternCount;
    r.frequencySequences = h.frequencySequenceCount;
    r.volumeSequences = h.volumeSequenceCount;
    // The module's header entries give no position here; each offset is the sum of the slot sizes
    // of the samples before it. The order of the loop therefore matters, and empty samples go
    // through SampleSlotSize like the rest.
    unsigned offset = 0;
    for (int i = 0; i < SampleCount; ++i) {
        SampleRow& s = r.samples[i];
        s.length = h.samples[i].length;
        s.loopStart = h.samples[i].loopStart;
        s.loopLength = h.samples[i].loopLength;
        s.offset = offset;
        offset += SampleSlotSize(s.length);
    }
    r.sampleDataBytes = h.sampleDataSize;
    if (r.version14) {
        for (int k = 0; k < ModuleWaveCount; ++k) {
            r.waveLengths[k] = h.waveLengths[k];
            // Counts the waveforms that take room in the data, by their slot size; a stored length
            // alone does not decide it.
            if (WaveSlotSize(ModuleWaveLength(h.waveLengths[k])) > 0) ++r.waveCount;
        }
        r.waveBytes = h.waveDataSize;
    } else {
        // A 1.3 module stores no waveforms, so the figures describe the player's built-in set.
        // They are not part of the file's size.
        r.waveCount = BuiltInWaveCount;
        r.waveBytes = BuiltInWaveBytes;
    }
    // What follows reads the sequence by computed positions without further bounds tests, which is
    // sound only for an image that passed the check.
    if (!r.wellFormed) return r;

    // Holds one number per sequence entry and is indexed by entry in the loop below.
    const std::vector<int> rows = SequenceEntryRows(m.data(), m.size());
    for (long long e = 0; e < r.sequenceEntries; ++e) {
        const size_t at = size_t(h.headerSize) + size_t(e) * SequenceEntrySize;
        Report::Entry entry{};
        for (int v = 0; v < 4; ++v) {
            const size_t voice = at + SequenceVoiceSize * size_t(v);
            entry.pattern[v] = m[voice];
            // The stored byte is reinterpreted as signed: FF becomes -1, and 0C stays 12.
            entry.noteTranspose[v] = int8_t(m[voice + 1]);
            entry.soundTranspose[v] = int8_t(m[voice + 2]);
        }
        entry.speed = m[at + SequenceSpeedAt];
        entry.rows = rows[size_t(e)];
        r.sequence.push_back(entry);
    }

    ModuleNames names;
    size_t moduleSize = 0, begin = 0;
    // The size of the block is noted separately from decoding, so that TextOf can say how many
    // bytes at the end look like names even when they cannot be read.
    if (FindModuleNamesBlock(m.data(), m.size(), &begin)) r.namesBytes = m.size() - begin;
    // A block that cannot be decoded leaves its reason in namesProblem; the module itself remains
    // well-formed and the exit code is not affected.
    DecodeModuleNames(m.data(), m.size(), &names, &moduleSize, &r.namesProblem);
    r.names = names.Count();
    r.nameList = NameList(names);
    for (const auto& [n, name] : names.sounds) {
        if (n < SampleCount) r.sampleNames[n] = name;
    }
    r.patternNames = names.patterns;
    // A name that the language could not hold is shown quoted and escaped.
    const ModuleNameLookup lookup = [&names](char kind, int number) -> std::string {
        // The lookup knows two kinds: 'p' for patterns, and volume sequences for anything else. A
        // number without a name gives an empty string.
        const std::map<int, std::string>& list =
            kind == 'p' ? names.patterns : names.volumeSequences;
        auto it = list.find(number);
        if (it == list.end()) return std::string();
        return NameProblem(it->second).empty() ? it->second : QuoteText(it->second, 0);
    };
    for (const ModuleWarningLine& line :
         ModuleWarningLines(FindModuleWarnings(m.data(), m.size()), lookup)) {
        r.warnings.push_back(line.text);
    }

    // The song is measured by the library, as fctool render and every player
    // on it count a pass.
    SongMeasure measure;
    // A song that cannot be measured leaves haveSong false, and both printers then leave out its
    // length: no song line in the text, null in the JSON.
    if (MeasureSong(m, &measure)) {
        r.haveSong = true;
        r.songRows = measure.rows;
        r.songTicks = measure.ticks;
    }
    return r;
}

// Expects a Report without an error, which both callers test. Lines appear or vanish with the
// stage the Report reached; the file, version and well-formed lines are printed in any case.
std::string TextOf(const Report& r)
{
    std::string o;
    Append(&o, "file:        %s\n", ShownFileName(r.file).c_str());
    Append(&o, "version:     Future Composer %s (\"%s\"), %s\n", r.version14 ? "1.4" : "1.3",
                r.version14 ? MagicV14 : MagicV13,
                Count(static_cast<long long>(r.bytes), "byte", "bytes").c_str());
    if (r.headerComplete) {
        Append(&o, 
            "counts:      %s, %s, %s, %s\n",
            Count(r.sequenceEntries, "sequence entry", "sequence entries").c_str(),
            Count(r.patterns, "pattern", "patterns").c_str(),
            Count(r.frequencySequences, "frequency sequence", "frequency sequences").c_str(),
            Count(r.volumeSequences, "volume sequence", "volume sequences").c_str());
        int used = 0;
        // Lengths 0 and 1 count as empty, the same limit as in the list below and in JsonOf's
        // "empty" field.
        for (const SampleRow& s : r.samples) used += s.length > 1;
        Append(&o, 
            "samples:     %d of 10 hold sound, in %s of sample data (each sound and 2\n"
            "             further bytes; offsets count from the start of the sample data)\n",
            used, Count(r.sampleDataBytes, "byte", "bytes").c_str());
        for (int i = 0; i < SampleCount; ++i) {
            const SampleRow& s = r.samples[i];
            if (s.length <= 1) {
                Append(&o, "  %d  empty (length %u)\n", i, s.length);
                continue;
            }
            Append(&o, "  %d  %s (%u bytes) at byte %u", i,
                        Count(s.length, "word", "words").c_str(), 2 * s.length, s.offset);
            // The loop length decides what happens after the sample has sounded, and 0 and 1 are
            // special values. From 2 on it is a real loop: a length of 20 starting at 160 is shown
            // as 20 words (40 bytes) from byte 160.
            if (s.loopLength == 0) {
                Append(&o, ", loop length 0: silenced at once\n");
            } else if (s.loopLength == 1) {
                Append(&o, ", played once\n");
            } else {
                Append(&o, ", then loops %s (%u bytes) from byte %u\n",
                            Count(s.loopLength, "word", "words").c_str(), 2 * s.loopLength,
                            s.loopStart);
            }
        }
        if (r.version14) {
            Append(&o, "waveforms:   %d of the module's 80, %s\n", r.waveCount,
                        Count(r.waveBytes, "byte", "bytes").c_str());
        } else {
            Append(&o, "waveforms:   the %d built-in ones\n", r.waveCount);
        }
    }
    if (r.haveSong) {
        char song[256];
        // The entry count is capped at SequenceCapacity, as in the JSON song object. The counts
        // line above still shows the full number stored in the header.
        FormatSongLength(song, sizeof song,
                         std::min<long long>(r.sequenceEntries, SequenceCapacity), r.songRows,
                         r.songTicks);
        Append(&o, "song:        %s\n", song);
        // The speed at the start and where entries change it, with the
        // beats a minute at four rows a beat.
        std::string speeds;
        // The speed in force before the first entry; it is what the line shows when entry 0 stores
        // 0.
        int speed = DefaultSpeed;
        for (size_t e = 0; e < r.sequence.size(); ++e) {
            const int own = r.sequence[e].speed;
            // Entry 0 is listed in any case, later ones only if they change the speed. Entries
            // with 6, 0, 6, 5 give "6 (125 bpm), 5 (150 bpm) from entry 3".
            if (e > 0 && (own == 0 || own == speed)) continue;
            if (own != 0) speed = own;
            // Keeps the line readable for songs that change speed often: once it has passed 200
            // characters, the next change is replaced by dots and the rest are dropped.
            if (e > 0 && speeds.size() > 200) {
                speeds += ", ...";
                break;
            }
            speeds += (e > 0 ? ", " : "") + std::to_string(speed) + " (" +
                      std::to_string(BeatsPerMinute(speed)) + " bpm)" +
                      (e > 0 ? " from entry " + std::to_string(e) : "");
        }
        Append(&o, "speed:       %s ticks a row; bpm at four rows a beat\n", speeds.c_str());
    }
    if (r.names > 0) {
        Append(&o, "names:       %s kept by fctool asm after the module's data\n",
                    Count(static_cast<long long>(r.names), "name", "names").c_str());
        for (const Report::Name& n : r.nameList) {
            std::string what = std::string(n.kind) + " " + std::to_string(n.number);
            // Position -1 marks a name that is not a label; byte 0 is a valid place for one, so
            // the test must include it.
            if (n.position >= 0) what += " at byte " + std::to_string(n.position);
            Append(&o, "  %-22s %s\n", what.c_str(), QuoteText(n.name, 0).c_str());
        }
    } else if (!r.namesProblem.empty()) {
        Append(&o, "names:       none: the %s that end the file look like a names block, but\n"
                    "             it cannot be read (%s)\n",
                    Count(static_cast<long long>(r.namesBytes), "byte", "bytes").c_str(),
                    r.namesProblem.c_str());
    }
    for (const std::string& w : r.warnings) Append(&o, "warning:     %s\n", w.c_str());
    if (r.wellFormed) {
        Append(&o, "well-formed: yes\n");
    } else {
        Append(&o, "well-formed: no: %s\n", r.problem.c_str());
    }
    return o;
}

// Builds one object on one line, ended by a newline, so the output for several files can be read
// line by line. Strings taken from the file or its name go through JsonString. The objects counts,
// samples and waveforms are missing when the header is incomplete, while sequence, nameList and
// warnings are then empty arrays.
std::string JsonOf(const Report& r)
{
    std::string o = "{\"file\":" + JsonString(r.file);
    // The short form for a file that gave no module; nothing else in the Report is filled then.
    if (!r.error.empty()) return o + ",\"error\":" + JsonString(r.error) + ",\"wellFormed\":false}\n";
    auto num = [](long long v) { return std::to_string(v); };
    o += ",\"bytes\":" + num(static_cast<long long>(r.bytes));
    o += std::string(",\"version\":") + (r.version14 ? "\"1.4\"" : "\"1.3\"");
    o += ",\"magic\":" + JsonString(r.version14 ? MagicV14 : MagicV13);
    o += std::string(",\"wellFormed\":") + (r.wellFormed ? "true" : "false");
    o += ",\"problem\":" + (r.wellFormed ? std::string("null") : JsonString(r.problem));
    if (r.headerComplete) {
        o += ",\"counts\":{\"sequenceEntries\":" + num(r.sequenceEntries) +
             ",\"patterns\":" + num(r.patterns) +
             ",\"frequencySequences\":" + num(r.frequencySequences) +
             ",\"volumeSequences\":" + num(r.volumeSequences) + "}";
        o += ",\"samples\":[";
        for (int i = 0; i < SampleCount; ++i) {
            const SampleRow& s = r.samples[i];
            // The conditional comma goes before each element except the first, which keeps the
            // array valid for any length. The other arrays are joined the same way.
            o += std::string(i ? "," : "") + "{\"number\":" + num(i) +
                 ",\"lengthWords\":" + num(s.length) + ",\"lengthBytes\":" + num(2 * s.length) +
                 ",\"offsetBytes\":" + num(s.offset) + ",\"loopStartBytes\":" + num(s.loopStart) +
                 ",\"loopLengthWords\":" + num(s.loopLength) +
                 ",\"empty\":" + (s.length <= 1 ? "true" : "false");
            // The name field is left out for an unnamed sample, not written as null or as an empty
            // string.
            if (auto named = r.sampleNames.find(i); named != r.sampleNames.end())
                o += ",\"name\":" + JsonString(named->second);
            o += "}";
        }
        o += "],\"sampleDataBytes\":" + num(r.sampleDataBytes);
        o += std::string(",\"waveforms\":{\"builtIn\":") + (r.version14 ? "false" : "true") +
             ",\"count\":" + num(r.waveCount) + ",\"bytes\":" + num(r.waveBytes);
        if (r.version14) {
            o += ",\"lengthsWords\":[";
            for (int k = 0; k < ModuleWaveCount; ++k) o += (k ? "," : "") + num(r.waveLengths[k]);
            o += "]";
        }
        o += "}";
    }
    o += ",\"sequence\":[";
    for (size_t e = 0; e < r.sequence.size(); ++e) {
        const Report::Entry& entry = r.sequence[e];
        // The bpm is null for speed 0, which means that the entry keeps the speed before it; 750
        // divided by 0 would have no value.
        o += std::string(e ? "," : "") + "{\"entry\":" + num(static_cast<long long>(e)) +
             ",\"speed\":" + num(entry.speed) +
             ",\"bpm\":" + (entry.speed ? num(BeatsPerMinute(entry.speed)) : std::string("null")) +
             ",\"rows\":" + num(entry.rows) + ",\"voices\":[";
        for (int v = 0; v < 4; ++v) {
            o += std::string(v ? "," : "") + "{\"pattern\":" + num(entry.pattern[v]);
            if (auto named = r.patternNames.find(entry.pattern[v]); named != r.patternNames.end())
                o += ",\"name\":" + JsonString(named->second);
            o += ",\"noteTranspose\":" + num(entry.noteTranspose[v]) +
                 ",\"soundTranspose\":" + num(entry.soundTranspose[v]) + "}";
        }
        o += "]}";
    }
    o += "]";
    if (r.haveSong) {
        o += ",\"song\":{\"entries\":" +
             num(std::min<long long>(r.sequenceEntries, SequenceCapacity)) +
             ",\"rows\":" + num(r.songRows) + ",\"ticks\":" + num(r.songTicks) +
             ",\"seconds\":" + Seconds(r.songTicks) + "}";
    } else {
        o += ",\"song\":null";
    }
    o += ",\"names\":" + num(static_cast<long long>(r.names));
    o += ",\"nameList\":[";
    for (size_t i = 0; i < r.nameList.size(); ++i) {
        const Report::Name& n = r.nameList[i];
        o += std::string(i ? "," : "") + "{\"kind\":" + JsonString(n.jsonKind) +
             ",\"number\":" + num(n.number);
        // Present for labels alone; other names carry -1, which must not reach the output as a
        // position.
        if (n.position >= 0) o += ",\"position\":" + num(n.position);
        o += ",\"name\":" + JsonString(n.name) + "}";
    }
    o += "]";
    // Null covers both a file without a names block and one whose block was read.
    o += ",\"namesProblem\":" + (r.namesProblem.empty() ? std::string("null")
                                                           : JsonString(r.namesProblem));
    o += ",\"warnings\":[";
    for (size_t i = 0; i < r.warnings.size(); ++i) o += (i ? "," : "") + JsonString(r.warnings[i]);
    return o + "]}\n";
}

// Failures come back inside the Report and not as a separate result, so FctoolInfo can print an
// error object for them in JSON.
Report Examine(const std::string& path, bool text)
{
    std::vector<uint8_t> m;
    std::string why;
    if (!ReadSongBytes(path, text, &m, &why)) {
        Report r;
        r.file = path;
        r.error = why;
        return r;
    }
    // text forces the reading as module text; without it the path and the bytes decide.
    if (IsSongText(path, m, text)) {
        // The text form: the module it assembles to, its messages on stderr.
        SongSource source;
        const SongSourceResult made = MakeSongSource(path, m, text, &source);
        // Messages are printed before the result is tested, since warnings can accompany a
        // successful assembly and errors explain a failed one.
        for (const std::string& e : made.errors) std::fprintf(stderr, "%s\n", e.c_str());
        for (const std::string& w : made.warnings) std::fprintf(stderr, "%s\n", w.c_str());
        if (!made.ok) {
            Report r;
            r.file = path;
            // An empty why means that the errors printed above are the explanation. errorsShown
            // then keeps FctoolInfo from adding a line, while the JSON object still gets the
            // general text.
            r.error = made.why.empty() ? "the text form has errors" : made.why;
            r.errorsShown = made.why.empty();
            return r;
        }
        // From here on the report describes the assembled module: its size is that of the image,
        // not of the text, under the path of the text.
        return ExamineBytes(path, source.module);
    }
    return ExamineBytes(path, m);
}

}  // namespace

// Returns 0 when all files are well-formed modules. A bad file does not stop the loop; the ones
// after it are still shown, and nothing resets the exit code once it is set.
int FctoolInfo(int argc, char** argv)
{
    ToolCommandLine cl("fctool", "info", kDescription);
    cl.SetUsage("fctool info [--json] FILE...");
    std::vector<std::string> files;
    bool json = false;
    cl.App()
        .add_option("FILE", files, "modules; '-' reads one from standard input")
        ->required()
        ->type_name("");
    cl.App().add_flag("--json", json, "one JSON object per FILE instead of text (fields below)");
    bool text = false;
    cl.App().add_flag("--text", text,
                      "FILE is module text, assembled as asm does (so is a .fcs without magic)");
    cl.App().footer(kFooter);
    const int parsed = cl.Parse(argc, argv);
    if (parsed >= 0) return parsed;

    int stdinUses = 0;
    for (const std::string& f : files) stdinUses += f == "-";
    // Tested before any file is opened, because a second read of "-" would find the input used up.
    if (stdinUses > 1) return cl.Fail("-", "standard input can be read only once");

    int code = 0;
    bool first = true;
    for (const std::string& path : files) {
        const Report r = Examine(path, text);
        const std::string shown = path == "-" ? "standard input" : path;
        // JSON gives one line for each file, errors included, so lines and files match one to one.
        // The text form prints nothing here for a file with an error.
        if (json) {
            WriteStandardOutput(JsonOf(r));
        } else if (r.error.empty()) {
            // The blank line separates reports that were really printed; first stays true past a
            // file with an error, so the output does not begin with an empty line.
            if (!first) std::printf("\n");
            WriteStandardOutput(TextOf(r));
            first = false;
        }
        // The error line comes after what is shown of the file.
        std::string unwritten;
        // Standard output is buffered, so without this the messages on stderr could appear ahead
        // of the report they belong to. The result is not used here; the flush after the loop sets
        // the exit code.
        FlushStandardOutput(&unwritten);
        // The assembler's messages have already been printed for this file, so only the exit code
        // is set.
        if (!r.error.empty() && r.errorsShown) {
            code = 2;
        } else if (!r.error.empty()) {
            code = cl.Fail(shown, r.error);
        } else if (!r.wellFormed) {
            code = cl.Fail(shown, r.problem);
        }
    }
    // Output that could not be written takes precedence over the code collected from the files,
    // since the reader did not get the whole report.
    if (std::string unwritten; !FlushStandardOutput(&unwritten)) {
        return cl.Fail("standard output", unwritten);
    }
    return code;
}

// Gives an empty string for bytes that are no module, so a caller can tell that case without
// parsing text. A module that is not well-formed still gives its report, with the problem in the
// last line.
std::string FctoolInfoText(const std::string& file, const std::vector<uint8_t>& bytes)
{
    const Report r = ExamineBytes(file, bytes);
    return r.error.empty() ? TextOf(r) : std::string();
}

// Unlike the text variant this never returns an empty string: bytes that are no module give the
// short object with the error. The name in file is copied into the output and not opened.
std::string FctoolInfoJson(const std::string& file, const std::vector<uint8_t>& bytes)
{
    return JsonOf(ExamineBytes(file, bytes));
}
