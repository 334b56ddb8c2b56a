// After the last line: the sounds read or made, the names resolved (with
// what an unknown name may have meant), and the warnings about the module.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "common/ByteOrder.h"
#include "common/FileLimits.h"
#include "common/ToolSupport.h"
#include "fcasm/AsmState.h"
#include "fcasm/FcAsm.h"
#include "fcasm/FcGen.h"
#include "fcasm/ModuleLint.h"
#include "fcasm/ModuleNames.h"
#include "fcasm/SampleWav.h"
#include "player/ModuleFormat.h"

namespace fcasm_internal {

// A raw names block must be framed as one, so that it is found after the
// module again, and the source may not have names of its own as well.
void Assembler::CheckRawNames()
{
    // Works on the bytes NamesStatement has collected. At most one of the two errors is given,
    // because the clash with the source's own names is looked at only when the framing is right.
    // Both go through Report and not Fail, so the caller goes on unless the error limit is
    // reached.
    if (!haveRawNames_) return;
    const Loc& at = rawNamesLoc_;
    // begin starts at 1, a value the test refuses, and has to come back as 0: a block found
    // further in, after stray bytes, is an error as well.
    size_t begin = 1;
    if (!FindModuleNamesBlock(rawNames_.data(), rawNames_.size(), &begin) || begin != 0) {
        Report({at.line, at.col,
                "the bytes of 'names raw' are no names block: it begins with FCNM and ends "
                "with its size in bytes (4 bytes, big-endian) and FCNM again"});
    } else if (!Names().Empty()) {
        // Names() leaves marks out, so a source whose only labels are marks does not clash with a
        // raw block.
        Report({at.line, at.col,
                "the source names things of its own and gives a names block with 'names raw'; "
                "a module keeps one names block: remove 'names raw' to keep the source's names"});
    }
}

// A sound file's name: read with the sound file decoder, never as raw bytes
// unless `raw` is written.
bool HasSoundFileExtension(const std::string& path)
{
    // Only the end of the name is compared, without regard to case, so "KICK.WAV" counts. The
    // contents of the file play no part here.
    static const char* const extensions[] = {".wav",  ".aif", ".aiff", ".aifc", ".flac",
                                             ".ogg",  ".oga", ".opus", ".8svx", ".iff",
                                             ".svx",  ".au",  ".snd",  ".caf",  ".w64"};
    for (const char* e : extensions)
        if (EndsWithNoCase(path, e)) return true;
    return false;
}

// The path a file was looked for at, for messages: absolute, without "." or "..".
std::string ShownTriedPath(const std::string& path)
{
    // The error_code form does not throw when the current directory cannot be found; the path is
    // then shown as it was given. lexically_normal works on the text alone, so a path that does
    // not exist is fine and symbolic links are not followed.
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(path), ec);
    return ec ? path : p.lexically_normal().string();
}

// Fills d->data from the file or throws through Fail. The bytes are taken as they are when 'raw'
// is written, when there is no decoder, or when the decoder finds no header. The last two hold
// only for names without a sound file's extension; otherwise the points come from the decoder.
// FinishSound then checks them against the length.
void Assembler::ReadSoundFile(SoundDef* d, bool isWave)
{
    const char* kind = isWave ? "waveform" : "sample";
    if (!options_.allowFileReads) Fail(d->sourceLoc, "reading files is not allowed here");
    // A relative path is taken from the directory of the source file. baseDir_ ends in '/' or is
    // empty, so the two can be joined directly. SoundStatement has already refused an empty path.
    const std::string path = d->path[0] == '/' ? d->path : baseDir_ + d->path;
    const size_t most = isWave ? kMaxWaveData : kMaxDataFile;
    const std::string tooMuch = std::string("more than the longest ") + kind + " holds (" +
                                std::to_string(most) + " bytes)";
    // Raw bytes are read up to the longest sample; a sound file up to its
    // own limit, as long as it may still turn out to be raw bytes.
    const bool mayDecode = !d->raw && (options_.decodeSound || HasSoundFileExtension(d->path));
    // A sound file's extension brings the larger limit even without a decoder. A big .wav thus
    // gets as far as the advice to write 'raw' below, and does not stop at a complaint about its
    // size.
    std::string why;
    std::vector<uint8_t> bytes;
    const size_t limit = mayDecode ? MaxSoundFileSize : most;
    const std::string tooLarge =
        mayDecode ? "larger than the sound files read (16 MiB)" : tooMuch;
    // A readFile callback in the options replaces the disk completely, with the same limit and the
    // same text for a file that is too large.
    const bool read = options_.readFile ? options_.readFile(path, limit, tooLarge, &bytes, &why)
                                        : ReadWholeFile(path, &bytes, &why, limit, tooLarge);
    if (!read) {
        const std::string tried = ShownTriedPath(path);
        // The full path is added only when it helps: nothing was read, the file is not there, and
        // it was looked for on the disk and not by a callback.
        Fail(d->sourceLoc, "cannot read " + Quote(d->path) + ": " + why +
                               (bytes.empty() && access(path.c_str(), F_OK) != 0 &&
                                        !options_.readFile
                                    ? " (looked for it at " + QuoteText(tried, 0) + ")"
                                    : ""));
    }
    // The size is checked again because the file may have been read under the larger sound file
    // limit. The bytes are moved out, so this can run once and each caller returns right after it.
    auto asRaw = [&]() {
        if (bytes.size() > most)
            Fail(d->sourceLoc, "cannot read " + Quote(d->path) + ": " +
                                   std::to_string(bytes.size()) + " bytes: " + tooMuch);
        d->data = std::move(bytes);
    };
    if (d->raw) {
        asRaw();
        return;
    }
    // With no decoder, a name like "kick.wav" is refused, since its header bytes would otherwise
    // become points of the sample.
    if (!options_.decodeSound) {
        if (HasSoundFileExtension(d->path))
            Fail(d->sourceLoc, Quote(d->path) +
                                   ": this program reads no sound files; write 'file \"" +
                                   d->path + "\" raw' for raw signed 8-bit bytes");
        asRaw();
        return;
    }
    // The request points at the local bytes. After a NoHeader result the same bytes are used as
    // raw data, so the decoder has to leave them as they were.
    AsmSoundRequest request;
    request.shownPath = d->path;
    request.bytes = &bytes;
    request.isWave = isWave;
    // A waveform is never resampled. SoundStatement lets only one of rate and rateKeep be set, so
    // with 'rate keep' the rate below is just the default and keepRate decides.
    request.keepRate = isWave || d->rateKeep;
    request.rate = uint32_t(d->rate ? *d->rate : int64_t(SampleWavRate));
    request.maxPoints = most;
    AsmSoundResult result = options_.decodeSound(request);
    if (result.status == AsmSoundResult::Status::NoHeader) {
        if (HasSoundFileExtension(d->path))
            Fail(d->sourceLoc, Quote(d->path) + ": not a sound file that can be read (" +
                                   result.error + "); write 'file \"" + d->path +
                                   "\" raw' to take its bytes as raw signed 8-bit points");
        // Raw bytes say nothing of the rate they were recorded at, so there is nothing to resample
        // from and the 'rate' or 'for' could not be honoured.
        if (d->rate || d->rateKeep)
            Fail(d->rateLoc, Quote(d->path) +
                                 " is no sound file: read as raw bytes, it has no rate of its own");
        asRaw();
        return;
    }
    // Unlike NoHeader, a refused file never falls back to raw bytes, whatever its name is.
    if (result.status == AsmSoundResult::Status::Refused)
        Fail(d->sourceLoc, Quote(d->path) + ": " + result.error);
    d->data = std::move(result.points);
    for (const std::string& w : result.warnings)
        Warn(d->sourceLoc, Quote(d->path) + ": " + w);
    // With 5 points and 'length 3' this makes the 6 bytes the length needs. The odd byte of a
    // waveform is left to FinishSound, which pads it only when no length is given.
    if (!isWave && d->data.size() % 2) d->data.push_back(0);  // whole words
    // The limit was passed to the decoder as maxPoints; this tests what came back, the padding
    // byte included.
    if (d->data.size() > most)
        Fail(d->sourceLoc, Quote(d->path) + " has " + std::to_string(d->data.size()) +
                               " points, more than the longest " + kind + " holds (" +
                               std::to_string(most) + ")");
}

// Turns what SoundStatement stored into final data. The order matters: the bytes come first, then
// a length that was not written is taken from them, and only then can the loop, the tail and the
// size be checked. When it returns, data holds exactly the bytes the length needs.
void Assembler::FinishSound(SoundDef* d, bool isWave)
{
    const char* kind = isWave ? "waveform" : "sample";
    if (d->source == SoundDef::Source::File) ReadSoundFile(d, isWave);
    // The bytes a length stands for. A sample of length 0 or 1 has none, and one of length 2 has
    // 4. A waveform takes the slot size worked out from its length.
    auto needed = [&](int64_t length) -> size_t {
        if (isWave) return WaveSlotSize(ModuleWaveLength(uint8_t(length)));
        return length > 1 ? size_t(length) * 2 : 0;
    };
    // 'gen' has no bytes of its own to take a length from. This is asked here and not at the
    // statement, since 'length' may come after 'gen' in the section.
    if (d->source == SoundDef::Source::Gen) {
        if (!d->length) Fail(d->sourceLoc, "'gen' needs a 'length'");
        d->data = GenerateSound(d->gen, needed(*d->length));
    }
    // Without 'length' the data decide: 5 bytes are padded to 6 and give length 3, and no data at
    // all give length 0. One or two bytes would give length 1, which stands for an empty sound, so
    // they are refused.
    if (!d->length) {
        if (d->data.size() % 2) d->data.push_back(0);
        d->length = int64_t(d->data.size() / 2);
        if (d->data.size() == 2)
            Fail(d->sourceLoc, std::string("2 bytes make a ") + kind +
                                   " of length 1, which is empty and has no data");
    }
    // A loop that repeats something must lie within the sample.
    const int64_t bytes = *d->length > 1 ? 2 * *d->length : 0;
    // The start is in bytes and the length in words. For a sample of 10 words (20 bytes), a loop
    // from byte 16 of 4 words runs to byte 24; the message then says that at most (20 - 16) / 2 =
    // 2 words fit. 'beyond' turns the check off.
    if (!isWave && d->hasLoop && !d->loopBeyond &&
        LoopReachesPastEnd(*d->length, d->loopStart, d->loopLength))
        Fail(d->loopLoc,
             "the loop (from byte " + std::to_string(d->loopStart) + ", " +
                 std::to_string(d->loopLength) + " words, to byte " +
                 std::to_string(d->loopStart + 2 * d->loopLength) +
                 ") reaches past the end of the sample, which has " +
                 std::to_string(*d->length) + " words (" + std::to_string(bytes) + " bytes)" +
                 (d->loopStart < bytes ? "; from byte " + std::to_string(d->loopStart) +
                                             " at most " +
                                             std::to_string((bytes - d->loopStart) / 2) +
                                             " words fit"
                                       : ""));
    if (d->hasTail && *d->length <= 1)
        Fail(d->loc, "a sample of length 0 or 1 is empty and has no tail bytes");
    size_t need = needed(*d->length);
    if (d->data.size() != need) {
        // With a length but no data the error points at the 'length' line, as there is no source
        // line to show.
        Loc at = d->source != SoundDef::Source::None ? d->sourceLoc : d->lengthLoc;
        if (need == 0)
            Fail(at, std::string("a ") + kind + " of length " + std::to_string(*d->length) +
                         " is empty and has no data, but " + std::to_string(d->data.size()) +
                         " bytes are given");
        Fail(at, std::string("the ") + kind + " has " + std::to_string(d->data.size()) +
                     " bytes of data, but length " + std::to_string(*d->length) + " needs " +
                     std::to_string(need));
    }
}

// Each fixup has its own try, so one unknown name does not hide the next in the same block.
void Assembler::Resolve(Block* b)
{
    for (const Fixup& f : b->fixups) {
        try {
            ResolveFixup(b, f);
        } catch (const AsmError& e) {
            Report(e);
        }
    }
}

// Puts the number of a name into the byte that was left open for it. It can run only after the
// whole source is read, since a name may be used before its section appears.
void Assembler::ResolveFixup(Block* b, const Fixup& f)
{
    {
        // Numbers and positions count from 0, so -1 can stand for a name that was not found.
        int64_t value = -1;
        switch (f.kind) {
            case RefKind::Pattern: {
                auto it = patternNames_.find(f.name);
                if (it != patternNames_.end()) value = int64_t(it->second);
                break;
            }
            case RefKind::FreqSeq: {
                auto it = freqNames_.find(f.name);
                if (it != freqNames_.end()) value = int64_t(it->second);
                break;
            }
            case RefKind::VolSeq: {
                auto it = volNames_.find(f.name);
                if (it != volNames_.end()) value = int64_t(it->second);
                break;
            }
            case RefKind::Sound: {
                auto it = soundNames_.find(f.name);
                if (it != soundNames_.end()) value = it->second;
                break;
            }
            // Labels are looked up in this block alone; two sequences may use the same label for
            // different places.
            case RefKind::Label: {
                auto it = b->labels.find(f.name);
                if (it != b->labels.end()) value = it->second;
                break;
            }
        }
        if (value < 0)
        {
            if (f.kind == RefKind::Label && IsMark(f.name))
                Fail(f.loc, "no mark " + Quote(f.name + ":") + " in this sequence");
            Fail(f.loc, std::string("unknown ") + RefKindName(f.kind) + " " + Quote(f.name) +
                            UnknownNameHint(b, f));
        }
        // This comes before the cast to a byte. A name can belong to a number too large for its
        // place: a volume sequence numbered 64 is valid, but a pattern row holds only instruments
        // 0..63.
        if (value > f.maxValue)
            Fail(f.loc, std::string(RefKindName(f.kind)) + " " + Quote(f.name) + " is number " +
                            std::to_string(value) + "; only 0.." + std::to_string(f.maxValue) +
                            " can be used here");
        // The byte is replaced, not added to. For an instrument in a row the flags in orMask are
        // put back here, and the limit above keeps the number out of their bits.
        b->bytes[f.pos] = uint8_t(value | f.orMask);
    }
}

// What a name that is not of the kind a place takes is: "a sample", "a
// volume sequence (an instrument)", ...; "" for a name of none.
std::string Assembler::KindOfName(const std::string& name) const
{
    // Names are unique only within a kind, with samples and waveforms counted as one. For a name
    // used in several kinds the first match in this order is the answer.
    if (patternNames_.count(name)) return "a pattern";
    if (freqNames_.count(name)) return "a frequency sequence";
    if (volNames_.count(name)) return "a volume sequence (an instrument)";
    auto sound = soundNames_.find(name);
    if (sound != soundNames_.end()) return sound->second < FirstWaveSound ? "a sample" : "a waveform";
    return "";
}

// After "unknown KIND 'x'": what x is when it names something of another
// kind, else the nearest name of the kind the place takes ("; did you mean
// 'lead'?"), else "".
std::string Assembler::UnknownNameHint(const Block* b, const Fixup& f) const
{
    // Indexed by RefKind, so the texts must stay in the order of that enum.
    static const char* const belongs[] = {"a pattern", "a frequency sequence",
                                          "an instrument (a volume sequence)",
                                          "a sample or waveform", "a label of this sequence"};
    const std::string other = KindOfName(f.name);
    if (!other.empty() && f.kind != RefKind::Label)
        return ": " + Quote(f.name) + " is " + other + "; " + belongs[int(f.kind)] +
               " belongs here";
    std::vector<std::string> candidates;
    auto add = [&](const auto& map) {
        for (const auto& entry : map) candidates.push_back(entry.first);
    };
    switch (f.kind) {
        case RefKind::Pattern:
            add(patternNames_);
            break;
        case RefKind::FreqSeq:
            add(freqNames_);
            break;
        case RefKind::VolSeq:
            add(volNames_);
            break;
        case RefKind::Sound:
            add(soundNames_);
            break;
        case RefKind::Label:
            for (const auto& entry : b->labels)
                if (!IsMark(entry.first)) candidates.push_back(entry.first);
            break;
    }
    std::string best;
    // One more than the largest distance allowed, so that the first candidate close enough is
    // taken.
    size_t bestDistance = 3;
    auto lower = [](std::string w) {
        for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
        return w;
    };
    for (const std::string& c : candidates) {
        // A name that differs only in case counts as distance 0 and beats the others. Names of up
        // to three letters may differ by one edit, longer ones by two: 'led' still finds 'lead'.
        // On a tie the first in name order stays, because the maps are sorted and the test is
        // strict.
        const size_t d = lower(c) == lower(f.name) ? 0 : EditDistance(c, f.name);
        const size_t allowed = f.name.size() <= 3 ? 1 : 2;
        if (d <= allowed && d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    if (!best.empty()) return "; did you mean " + Quote(best) + "?";
    if (!other.empty()) return ": " + Quote(f.name) + " is " + other;
    return "";
}

// "patterns 0..3 and 5", "pattern 0", "no patterns".
std::string DefinedPatternsText(const std::vector<Block>& patterns)
{
    // First and last number of each unbroken run. Patterns 0 to 3 and 5 give (0,3) and (5,5). Gaps
    // arise when a header gives a number beyond the next free one.
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < patterns.size(); ++i) {
        if (!patterns[i].defined) continue;
        if (!runs.empty() && runs.back().second + 1 == i) {
            runs.back().second = i;
        } else {
            runs.push_back({i, i});
        }
    }
    if (runs.empty()) return "no patterns";
    std::string out =
        runs.size() == 1 && runs[0].first == runs[0].second ? "pattern " : "patterns ";
    for (size_t k = 0; k < runs.size(); ++k) {
        if (k > 0) out += k + 1 == runs.size() ? " and " : ", ";
        out += std::to_string(runs[k].first);
        // A run of two is listed as "0, 1"; from three on it is written as a range, "0..2".
        if (runs[k].second != runs[k].first)
            out += (runs[k].second == runs[k].first + 1 ? ", " : "..") +
                   std::to_string(runs[k].second);
    }
    return out;
}

// Waits until all patterns are read, because the sequence may stand before them. A plain number
// must belong to a defined pattern, and a number given to 'empty' must not.
void Assembler::CheckPatternNumbers()
{
    // A number may lie past the end of the list, or fall on a gap that NewBlock filled with an
    // undefined block.
    auto defined = [this](int64_t n) {
        return n < int64_t(patterns_.size()) && patterns_[size_t(n)].defined;
    };
    for (const PatternNumberRef& r : patternNumberRefs_) {
        if (defined(r.number)) continue;
        Report({r.loc.line, r.loc.col,
                "pattern " + std::to_string(r.number) + " is not defined (the source defines " +
                    DefinedPatternsText(patterns_) +
                    "); write 'empty' for a voice that plays nothing"});
    }
    for (const PatternNumberRef& r : emptyRefs_) {
        if (!defined(r.number)) continue;
        Report({r.loc.line, r.loc.col,
                "pattern " + std::to_string(r.number) +
                    " is defined; 'empty' takes a number the source does not define"});
    }
}

// Turns the name tables round, from name to number into number to name. Each section gets a number
// of its own, so no name replaces another here.
ModuleNames Assembler::Names() const
{
    ModuleNames names;
    for (const auto& [name, number] : patternNames_) names.patterns[int(number)] = name;
    for (const auto& [name, number] : freqNames_) names.frequencySequences[int(number)] = name;
    for (const auto& [name, number] : volNames_) names.volumeSequences[int(number)] = name;
    for (const auto& [name, number] : soundNames_) names.sounds[int(number)] = name;
    for (int k = 0; k < 2; ++k) {
        const std::vector<Block>& list = k == 0 ? freqSeqs_ : volSeqs_;
        for (size_t i = 0; i < list.size(); ++i) {
            for (const auto& [label, position] : list[i].labels) {
                if (IsMark(label)) continue;  // marks are not kept
                // Two labels may stand at the same position; the one later in name order is kept.
                names.labels[{k == 0 ? 'f' : 'v', int(i)}][position] = label;
            }
        }
    }
    return names;
}

// Checks the finished module, then leads each finding back to a place in the source through the
// locations kept while parsing.
void Assembler::AddWarnings(const std::vector<uint8_t>& module)
{
    // Any kind other than 'p' is looked up among the volume sequences. A number past the end of
    // the list has no name.
    const ModuleNameLookup lookup = [this](char kind, int number) -> std::string {
        const std::vector<Block>& list = kind == 'p' ? patterns_ : volSeqs_;
        return number < int(list.size()) ? list[size_t(number)].name : std::string();
    };
    // Instrument 0 by its name, which may be defined after the rows.
    const std::string zero = !volSeqs_.empty() && !volSeqs_[0].name.empty()
                                 ? " (" + volSeqs_[0].name + ")"
                                 : std::string();
    for (const auto& [loc, note] : noInstrument_)
        Warn(loc, "the row plays " + Quote(note) +
                      " without an instrument, so it takes instrument 0" + zero +
                      "; write the instrument after the note (or 'info 0')");
    const std::vector<ModuleWarning> warnings = FindModuleWarnings(module.data(), module.size());
    for (const ModuleWarningLine& line : ModuleWarningLines(warnings, lookup)) {
        const ModuleWarning& w = warnings[line.warning];
        Loc at{1, 1};
        const bool rowWarning = w.kind == ModuleWarning::Kind::SilentInstrument ||
                                w.kind == ModuleWarning::Kind::SilentSound;
        if (rowWarning && w.pattern < int(patterns_.size()) &&
            size_t(w.row) < patterns_[size_t(w.pattern)].itemLocs.size()) {
            at = patterns_[size_t(w.pattern)].itemLocs[size_t(w.row)];
        } else if (w.kind == ModuleWarning::Kind::NoteOutOfRange &&
                   w.pattern < int(patterns_.size()) &&
                   size_t(w.row) < patterns_[size_t(w.pattern)].noteLocs.size()) {
            at = patterns_[size_t(w.pattern)].noteLocs[size_t(w.row)];
        } else if (w.kind == ModuleWarning::Kind::LoopPastEnd && size_t(w.sample) < samples_.size()) {
            at = samples_[size_t(w.sample)].loopLoc;
        } else if (w.kind == ModuleWarning::Kind::SlowSpeed && size_t(w.entry) < entries_.size()) {
            at = entries_[size_t(w.entry)].speedLoc;
        } else if (size_t(w.entry) < entries_.size() &&
                   size_t(w.voice) < entries_[size_t(w.entry)].itemLocs.size()) {
            // The entry that plays the row, or whose pattern ends it early.
            at = entries_[size_t(w.entry)].itemLocs[size_t(w.voice)];
        }
        Warn(at, line.text);
    }
}

// Finishes the sounds first, then fills in the names block by block. A fault in one sound is
// reported and the next is still checked. Undefined sounds are gaps in the numbering and have
// nothing to finish.
void Assembler::ResolveAll()
{
    for (int isWave = 0; isWave < 2; ++isWave) {
        for (SoundDef& d : isWave ? waves_ : samples_) {
            if (!d.defined) continue;
            try {
                FinishSound(&d, isWave != 0);
            } catch (const AsmError& e) {
                Report(e);
            }
        }
    }
    for (Block& b : entries_) Resolve(&b);
    for (Block& b : patterns_) Resolve(&b);
    for (Block& b : freqSeqs_) Resolve(&b);
    for (Block& b : volSeqs_) Resolve(&b);
}

}  // namespace fcasm_internal
