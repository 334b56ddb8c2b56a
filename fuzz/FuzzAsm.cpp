// Fuzz target: fcasm source text through AssembleModule (every error, the
// warnings, the names kept after the module), with file reading forbidden.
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
#include <string>
#include <vector>

#include "fcasm/FcAsm.h"
#include "player/Player.h"

namespace {

const char* const SourceName = "fuzz.fcs";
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
    options.allowFileReads = false;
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
        std::string listing;
        // The disassembler checks that its text assembles to these bytes, names included.
        if (!DisassembleModule(module.data(), module.size(), &listing, &error)) {
            Fail("an assembled well-formed module does not disassemble", error);
        }
    }
    return 0;
}
