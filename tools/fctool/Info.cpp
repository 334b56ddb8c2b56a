// fctool info: what modules hold, how long their songs play, whether they
// are well-formed and what in them looks like a mistake; as text or JSON.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/Cli.h"
#include "common/FileLimits.h"
#include "common/ModuleFile.h"
#include "common/ToolSupport.h"
#include "fcasm/ModuleLint.h"
#include "fcasm/ModuleNames.h"
#include "fctool/Commands.h"
#include "player/ModuleFormat.h"
#include "player/Player.h"
#include "player/SongTables.h"

namespace {

const char* const kDescription =
    "Shows what each Future Composer 1.3 or 1.4 module FILE holds: its version\n"
    "and size, the counts of sequence entries, patterns and sequences, the ten\n"
    "samples (lengths in words of 2 bytes, offsets and loop starts in bytes),\n"
    "the waveforms, the length of one pass of the song (sequence entries, rows,\n"
    "ticks, and seconds at 50 ticks a second, before it loops), whether the\n"
    "module is well-formed, and warnings about what plays but is hardly meant:\n"
    "notes whose instrument has no volume sequence (they are silent), and an end\n"
    "mark that ends a sequence entry for all four voices before the other\n"
    "patterns of the entry are done (which entry, how many rows are lost).\n"
    "Rows are counted from 0. A file larger than 1449204 bytes is refused\n"
    "unread: the largest well-formed module takes 1383668 bytes, and the names\n"
    "fctool asm keeps after it at most 65536.";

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
    "                       loopStartBytes, loopLengthWords, empty (length 0 or 1)\n"
    "  sampleDataBytes      bytes the samples take, 2 further bytes each\n"
    "  waveforms            builtIn, count (those longer than 1 word), bytes,\n"
    "                       and for 1.4 lengthsWords (80 numbers as stored)\n"
    "  sequence             one object per entry: entry, speed (0: unchanged),\n"
    "                       rows (until the first end mark of its patterns),\n"
    "                       voices (four objects: pattern, noteTranspose,\n"
    "                       soundTranspose)\n"
    "  song                 one pass: entries, rows, ticks, seconds; null when not\n"
    "                       well-formed\n"
    "  names                how many names fctool asm kept in the file (0: none)\n"
    "  warnings             an array of lines as in the text form\n"
    "Numbers are plain JSON numbers, texts JSON strings.\n"
    "\n"
    "Exit codes: 0 every FILE is a well-formed module (warnings or not), 2 a\n"
    "file that is unreadable, no module or not well-formed (the others are\n"
    "shown all the same), or bad arguments.";

// "1 sequence entry", "2 sequence entries".
std::string Count(long long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// "76.80": seconds with two decimals, worked out exactly from 50 ticks a second.
std::string Seconds(long long ticks)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", ticks / 50, ticks % 50 * 2);
    return buf;
}

struct SampleRow {
    unsigned length, loopStart, loopLength, offset;
};

// Everything shown of one file.
struct Report {
    std::string file;
    std::string error;  // unreadable or no module: nothing else is known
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
    uint8_t waveLengths[ModuleWaveCount] = {};
    struct Entry {
        int speed, rows;
        int pattern[4], noteTranspose[4], soundTranspose[4];
    };
    std::vector<Entry> sequence;
    bool haveSong = false;
    long long songRows = 0, songTicks = 0;
    size_t names = 0;
    std::vector<std::string> warnings;
};

void ClearSongTables()
{
    ClearSongAreas();
    songTables.moduleLoaded = 0;
}

Report Examine(const std::string& path)
{
    Report r;
    r.file = path;
    std::vector<uint8_t> m;
    std::string why;
    if (!ReadModuleFile(path, &m, &why)) {
        r.error = why;
        return r;
    }
    r.bytes = m.size();
    ModuleProblem problem;
    ModuleHeader h;
    const int check = ReadModuleHeader(m.data(), m.size(), &h, &problem);
    if (check == 1) {
        r.error = problem.text;
        return r;
    }
    r.version14 = h.version14;
    r.wellFormed = check == 0;
    if (!r.wellFormed) r.problem = problem.text;
    if (m.size() < size_t(h.headerSize)) return r;
    r.headerComplete = true;

    r.sequenceEntries = h.sequenceCount;
    r.patterns = h.patternCount;
    r.frequencySequences = h.frequencySequenceCount;
    r.volumeSequences = h.volumeSequenceCount;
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
            if (WaveSlotSize(ModuleWaveLength(h.waveLengths[k])) > 0) ++r.waveCount;
        }
        r.waveBytes = h.waveDataSize;
    } else {
        r.waveCount = BuiltInWaveCount;
        r.waveBytes = BuiltInWaveBytes;
    }
    if (!r.wellFormed) return r;

    const std::vector<int> rows = SequenceEntryRows(m.data(), m.size());
    for (long long e = 0; e < r.sequenceEntries; ++e) {
        const size_t at = size_t(h.headerSize) + size_t(e) * SequenceEntrySize;
        Report::Entry entry{};
        for (int v = 0; v < 4; ++v) {
            const size_t voice = at + SequenceVoiceSize * size_t(v);
            entry.pattern[v] = m[voice];
            entry.noteTranspose[v] = int8_t(m[voice + 1]);
            entry.soundTranspose[v] = int8_t(m[voice + 2]);
        }
        entry.speed = m[at + SequenceSpeedAt];
        entry.rows = rows[size_t(e)];
        r.sequence.push_back(entry);
    }

    ModuleNames names;
    size_t moduleSize = 0;
    DecodeModuleNames(m.data(), m.size(), &names, &moduleSize);
    r.names = names.Count();
    const ModuleNameLookup lookup = [&names](char kind, int number) -> std::string {
        const std::map<int, std::string>& list =
            kind == 'p' ? names.patterns : names.volumeSequences;
        auto it = list.find(number);
        return it == list.end() ? std::string() : it->second;
    };
    for (const ModuleWarning& w : FindModuleWarnings(m.data(), m.size())) {
        r.warnings.push_back(DescribeModuleWarning(w, lookup));
    }

    ClearSongTables();
    if (PlayerLoadModuleChecked(m.data(), m.size(), &problem) == 0) {
        const SongPass pass = MeasureSongPass();
        r.haveSong = true;
        r.songRows = pass.rows;
        r.songTicks = pass.ticks;
    }
    return r;
}

void PrintText(const Report& r)
{
    std::printf("file:        %s\n", r.file.c_str());
    std::printf("version:     Future Composer %s (\"%s\"), %s\n", r.version14 ? "1.4" : "1.3",
                r.version14 ? MagicV14 : MagicV13,
                Count(static_cast<long long>(r.bytes), "byte", "bytes").c_str());
    if (r.headerComplete) {
        std::printf(
            "counts:      %s, %s, %s, %s\n",
            Count(r.sequenceEntries, "sequence entry", "sequence entries").c_str(),
            Count(r.patterns, "pattern", "patterns").c_str(),
            Count(r.frequencySequences, "frequency sequence", "frequency sequences").c_str(),
            Count(r.volumeSequences, "volume sequence", "volume sequences").c_str());
        int used = 0;
        for (const SampleRow& s : r.samples) used += s.length > 1;
        std::printf(
            "samples:     %d of 10 hold sound, in %s of sample data (each sound and 2\n"
            "             further bytes; offsets count from the start of the sample data)\n",
            used, Count(r.sampleDataBytes, "byte", "bytes").c_str());
        for (int i = 0; i < SampleCount; ++i) {
            const SampleRow& s = r.samples[i];
            if (s.length <= 1) {
                std::printf("  %d  empty (length %u)\n", i, s.length);
                continue;
            }
            std::printf("  %d  %s (%u bytes) at byte %u", i,
                        Count(s.length, "word", "words").c_str(), 2 * s.length, s.offset);
            if (s.loopLength == 0) {
                std::printf(", loop length 0: silenced at once\n");
            } else if (s.loopLength == 1) {
                std::printf(", played once\n");
            } else {
                std::printf(", then loops %s (%u bytes) from byte %u\n",
                            Count(s.loopLength, "word", "words").c_str(), 2 * s.loopLength,
                            s.loopStart);
            }
        }
        if (r.version14) {
            std::printf("waveforms:   %d of the module's 80, %s\n", r.waveCount,
                        Count(r.waveBytes, "byte", "bytes").c_str());
        } else {
            std::printf("waveforms:   the %d built-in ones\n", r.waveCount);
        }
    }
    if (r.haveSong) {
        char song[256];
        FormatSongLength(song, sizeof song,
                         std::min<long long>(r.sequenceEntries, SequenceCapacity), r.songRows,
                         r.songTicks);
        std::printf("song:        %s\n", song);
    }
    if (r.names > 0) {
        std::printf("names:       %s kept by fctool asm after the module's data\n",
                    Count(static_cast<long long>(r.names), "name", "names").c_str());
    }
    for (const std::string& w : r.warnings) std::printf("warning:     %s\n", w.c_str());
    if (r.wellFormed) {
        std::printf("well-formed: yes\n");
    } else {
        std::printf("well-formed: no: %s\n", r.problem.c_str());
    }
}

void PrintJson(const Report& r)
{
    std::string o = "{\"file\":" + JsonString(r.file);
    if (!r.error.empty()) {
        o += ",\"error\":" + JsonString(r.error) + ",\"wellFormed\":false}";
        std::printf("%s\n", o.c_str());
        return;
    }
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
            o += std::string(i ? "," : "") + "{\"number\":" + num(i) +
                 ",\"lengthWords\":" + num(s.length) + ",\"lengthBytes\":" + num(2 * s.length) +
                 ",\"offsetBytes\":" + num(s.offset) + ",\"loopStartBytes\":" + num(s.loopStart) +
                 ",\"loopLengthWords\":" + num(s.loopLength) +
                 ",\"empty\":" + (s.length <= 1 ? "true" : "false") + "}";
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
        o += std::string(e ? "," : "") + "{\"entry\":" + num(static_cast<long long>(e)) +
             ",\"speed\":" + num(entry.speed) + ",\"rows\":" + num(entry.rows) + ",\"voices\":[";
        for (int v = 0; v < 4; ++v) {
            o += std::string(v ? "," : "") + "{\"pattern\":" + num(entry.pattern[v]) +
                 ",\"noteTranspose\":" + num(entry.noteTranspose[v]) +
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
    o += ",\"warnings\":[";
    for (size_t i = 0; i < r.warnings.size(); ++i) o += (i ? "," : "") + JsonString(r.warnings[i]);
    o += "]}";
    std::printf("%s\n", o.c_str());
}

}  // namespace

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
    cl.App().footer(kFooter);
    const int parsed = cl.Parse(argc, argv);
    if (parsed >= 0) return parsed;

    int stdinUses = 0;
    for (const std::string& f : files) stdinUses += f == "-";
    if (stdinUses > 1) return cl.Fail("-", "standard input can be read only once");

    int code = 0;
    bool first = true;
    for (const std::string& path : files) {
        const Report r = Examine(path);
        const std::string shown = path == "-" ? "standard input" : path;
        if (json) {
            PrintJson(r);
        } else if (r.error.empty()) {
            if (!first) std::printf("\n");
            PrintText(r);
            first = false;
        }
        // The error line comes after what is shown of the file.
        std::string unwritten;
        FlushStandardOutput(&unwritten);
        if (!r.error.empty()) {
            code = cl.Fail(shown, r.error);
        } else if (!r.wellFormed) {
            code = cl.Fail(shown, r.problem);
        }
    }
    if (std::string unwritten; !FlushStandardOutput(&unwritten)) {
        return cl.Fail("standard output", unwritten);
    }
    return code;
}
