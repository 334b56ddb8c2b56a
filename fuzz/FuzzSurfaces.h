// What the fuzz targets run on every module they reach besides the player:
// fctool info's text and JSON, and fctool dis --samples into a scratch
// folder followed by asm of its text. Each stops the target (abort) on:
// - info text with a control character other than the line break, or that
//   is not valid UTF-8;
// - an info JSON line that is not one valid JSON object (strings valid
//   UTF-8, no raw control characters) ending in one line break;
// - a dis --samples text that does not assemble, reading its WAV files
//   back from the folder, to the very bytes of the module.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/Utf8.h"
#include "fcasm/FcAsm.h"
#include "fcasm/SampleFile.h"
#include "fctool/InfoReport.h"

namespace fuzzsurfaces {

[[noreturn]] inline void Stop(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}

inline void CheckTerminalText(const std::string& text)
{
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        const size_t n = Utf8Sequence(text, at, &code);
        if (n == 0) Stop("info text that is not UTF-8", text);
        if (IsControlCharacter(code) && code != '\n')
            Stop("info text with a control character", text);
        at += n;
    }
}

// A recursive-descent reader of one JSON value, strictly by RFC 8259.
class JsonReader {
public:
    explicit JsonReader(std::string s) : s_(std::move(s)) {}
    bool Document()
    {
        Space();
        if (at_ >= s_.size() || s_[at_] != '{') return false;
        if (!Value(0)) return false;
        Space();
        return at_ == s_.size();
    }

private:
    void Space()
    {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' ||
                                   s_[at_] == '\n'))
            ++at_;
    }
    bool Eat(char c)
    {
        Space();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool Word(const char* w)
    {
        for (size_t i = 0; w[i]; ++i)
            if (at_ + i >= s_.size() || s_[at_ + i] != w[i]) return false;
        at_ += std::char_traits<char>::length(w);
        return true;
    }
    bool String()
    {
        if (at_ >= s_.size() || s_[at_] != '"') return false;
        ++at_;
        while (at_ < s_.size()) {
            const char c = s_[at_];
            if (c == '"') {
                ++at_;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c == '\\') {
                if (++at_ >= s_.size()) return false;
                const char e = s_[at_];
                if (e == 'u') {
                    for (int i = 1; i <= 4; ++i)
                        if (at_ + size_t(i) >= s_.size() ||
                            !std::isxdigit(static_cast<unsigned char>(s_[at_ + size_t(i)])))
                            return false;
                    at_ += 5;
                } else if (std::string("\"\\/bfnrt").find(e) != std::string::npos) {
                    ++at_;
                } else {
                    return false;
                }
                continue;
            }
            uint32_t code;
            const size_t n = Utf8Sequence(s_, at_, &code);
            if (n == 0) return false;
            at_ += n;
        }
        return false;
    }
    bool Number()
    {
        const size_t start = at_;
        if (at_ < s_.size() && s_[at_] == '-') ++at_;
        if (at_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[at_]))) return false;
        if (s_[at_] == '0') {
            ++at_;
        } else {
            while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
        }
        if (at_ < s_.size() && s_[at_] == '.') {
            ++at_;
            if (at_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[at_]))) return false;
            while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
        }
        if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
            ++at_;
            if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
            if (at_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[at_]))) return false;
            while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
        }
        return at_ > start;
    }
    bool Value(int depth)
    {
        if (depth > 64) return false;
        Space();
        if (at_ >= s_.size()) return false;
        const char c = s_[at_];
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++at_;
            if (Eat(close)) return true;
            do {
                Space();
                if (c == '{' && (!String() || !Eat(':'))) return false;
                if (!Value(depth + 1)) return false;
            } while (Eat(','));
            return Eat(close);
        }
        if (c == '"') return String();
        if (c == 't') return Word("true");
        if (c == 'f') return Word("false");
        if (c == 'n') return Word("null");
        return Number();
    }

    const std::string s_;
    size_t at_ = 0;
};

inline void CheckJsonLine(const std::string& line)
{
    if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1)
        Stop("info --json that is not one line", line);
    JsonReader reader(line.substr(0, line.size() - 1));
    if (!reader.Document()) Stop("info --json that is not valid JSON", line);
}

// fctool info, text and --json, on the file.
inline void RunInfo(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    CheckTerminalText(FctoolInfoText("fuzz.fc", bytes));
    CheckJsonLine(FctoolInfoJson("fuzz.fc", bytes));
}

// The scratch folder of this process, removed when it ends.
inline const std::string& ScratchFolder()
{
    static std::string folder;
    if (folder.empty()) {
        std::string pattern = "/tmp/fuzz-dis-XXXXXX";
        if (!mkdtemp(&pattern[0])) Stop("no scratch folder", pattern);
        folder = pattern;
        std::atexit([] {
            if (DIR* d = opendir(folder.c_str())) {
                while (dirent* e = readdir(d)) {
                    const std::string n = e->d_name;
                    if (n != "." && n != "..") unlink((folder + "/" + n).c_str());
                }
                closedir(d);
            }
            rmdir(folder.c_str());
        });
    }
    return folder;
}

// fctool dis --samples into the scratch folder, then asm of the text as
// fctool asm reads it (names kept, the WAV files read from the folder).
// `mustPrint`: the file is well-formed, so dis must print it; otherwise only
// a file that dis prints is checked.
inline void RunDisSamples(const uint8_t* data, size_t size, bool mustPrint)
{
    const std::string& dir = ScratchFolder();
    DisOptions options;
    options.samplesDir = dir;
    std::string text, error;
    std::vector<DisFile> files;
    if (!DisassembleModule(data, size, options, &text, &files, &error)) {
        if (mustPrint) Stop("a well-formed module does not disassemble", error);
        return;
    }
    for (const DisFile& f : files) {
        std::ofstream out(dir + "/" + f.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
        if (!out) Stop("cannot write a sample file", dir + "/" + f.name);
    }
    AsmOptions asmOptions;
    asmOptions.keepNames = true;
    asmOptions.decodeSound = SoundFileDecoder();
    std::vector<uint8_t> again;
    const bool ok = AssembleModuleText(text, dir + "/text.fcs", asmOptions, &again, &error);
    for (const DisFile& f : files) unlink((dir + "/" + f.name).c_str());
    if (!ok) Stop("the text of dis --samples does not assemble", error);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data))
        Stop("the text of dis --samples does not give back the same bytes", text);
}

}  // namespace fuzzsurfaces
