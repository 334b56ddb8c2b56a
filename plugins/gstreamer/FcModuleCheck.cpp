// The module format's header check and the readers' file limit, for the
// plugin's C code.
#include "FcModuleCheck.h"

#include <cstdio>

#include "player/ModuleFileLimit.h"
#include "player/ModuleFormat.h"

extern "C" {

size_t ornavel_gst_max_module_file_size(void) { return MaxModuleFileBytes; }

void ornavel_gst_too_large_text(uint64_t size, char* text, size_t text_size)
{
    if (!text || text_size == 0) return;
    // The readers' words: "N bytes: " or "more than LIMIT bytes: ", then the
    // text that says what the limit is.
    if (size == 0) {
        std::snprintf(text, text_size, "more than %llu bytes: %s",
                      static_cast<unsigned long long>(MaxModuleFileBytes), ModuleFileTooLargeText);
    } else {
        std::snprintf(text, text_size, "%llu bytes: %s", static_cast<unsigned long long>(size),
                      ModuleFileTooLargeText);
    }
}

size_t ornavel_gst_module_header_size(const uint8_t* magic)
{
    if (!magic) return 0;
    if (HasModuleMagic(magic, MagicV14)) return HeaderSizeV14;
    if (HasModuleMagic(magic, MagicV13)) return HeaderSizeV13;
    return 0;
}

int ornavel_gst_header_accepted(const uint8_t* data, size_t available, uint64_t length)
{
    if (!data || available < size_t(ModuleMagicSize)) return 0;
    const size_t headerSize = ornavel_gst_module_header_size(data);
    if (headerSize == 0) return 0;
    // ReadModuleHeader reads the header's fields and nothing after them;
    // the blocks it places are checked against the size alone.
    size_t size = length > 0 ? size_t(length) : MaxModuleFileBytes;
    if (length > 0 && length < headerSize) {
        // A file shorter than its header: the loader refuses it.
        return 0;
    }
    if (available < headerSize) return 0;
    ModuleHeader header;
    return ReadModuleHeader(data, size, &header, nullptr) == 0 ? 1 : 0;
}

}  // extern "C"
