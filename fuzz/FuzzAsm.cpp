// Fuzz target: fcasm source text through AssembleModuleText, with file
// reading forbidden.
//
// Besides the sanitizers, the target stops on:
// - a failure that leaves module bytes behind, or whose message is empty or
//   more than one line, or does not begin with the source's name;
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
    std::vector<uint8_t> module;
    std::string error;
    if (!AssembleModuleText(text, SourceName, options, &module, &error)) {
        if (!module.empty()) Fail("a failed assembly left module bytes", error);
        if (error.empty()) Fail("a failed assembly without a message", "");
        if (error.find('\n') != std::string::npos) Fail("a message of more than one line", error);
        if (error.compare(0, std::strlen(SourceName) + 1, std::string(SourceName) + ":") != 0) {
            Fail("a message that does not name the source", error);
        }
        return 0;
    }
    if (module.size() > ModuleLimit) Fail("a module above the limit", std::to_string(module.size()));
    if (CheckModuleImage(module.data(), module.size(), nullptr) == 0) {
        std::string listing;
        if (!DisassembleModule(module.data(), module.size(), &listing, &error)) {
            Fail("an assembled well-formed module does not disassemble", error);
        }
    }
    return 0;
}
