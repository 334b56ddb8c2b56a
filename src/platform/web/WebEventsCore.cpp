// The page's events in the intro's message vocabulary.
#include "platform/web/WebEventsCore.h"

#include <cstring>

namespace {

// Turns key names, page visibility and mouse positions into the codes and messages of the platform
// interface. A key is tried as one letter or digit, then against the table, then as F1 to F12. The
// only state is the caller's WebPageState, which WebPageChanged compares and updates.
struct NamedKey {
    const char* name;
    uintptr_t code;
};

const NamedKey NamedKeys[] = {
    {"Escape", PlatformKeyEscape},
    {"Esc", PlatformKeyEscape},
    {"Enter", 0x0D},
    {"Tab", 0x09},
    {"Backspace", 0x08},
    {" ", 0x20},
    {"Shift", 0x10},
    {"Control", 0x11},
    {"Alt", 0x12},
    {"ArrowLeft", 0x25},
    {"ArrowUp", 0x26},
    {"ArrowRight", 0x27},
    {"ArrowDown", 0x28},
};

enum : uintptr_t { KeyF1 = 0x70 };

}  // namespace

uintptr_t WebVirtualKey(const char* key, size_t length)
{
    if (!key || length == 0) return 0;
    if (length == 1) {
        char c = key[0];
        if (c >= 'a' && c <= 'z') return uintptr_t(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return uintptr_t(c);
    }
    for (const NamedKey& k : NamedKeys) {
        // The length is compared first, because `key` comes with a length and need not end in a
        // NUL.
        if (std::strlen(k.name) == length && std::memcmp(k.name, key, length) == 0) return k.code;
    }
    // F1 .. F12
    if ((length == 2 || length == 3) && key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
        int n = key[1] - '0';
        if (length == 3) {
            if (n != 1 || key[2] < '0' || key[2] > '2') return 0;
            // "F10" gives n = 10 and so 0x79; "F13" has returned 0 above.
            n = 10 + (key[2] - '0');
        }
        return KeyF1 + uintptr_t(n - 1);
    }
    return 0;
}

bool WebPageChanged(WebPageState* state, bool visible, PlatformWindow window,
                    PlatformMessage* message)
{
    const bool active = visible;
    // Repeated reports of the same visibility give no message, nor does a first report of hidden.
    if (active == state->active) return false;
    state->active = active;
    *message = PlatformMessage{
        window, PlatformMsgActivate,
        active ? uintptr_t(PlatformActivateActive) : uintptr_t(PlatformActivateInactive), 0};
    return true;
}

PlatformMessage WebMouseMoveMessage(PlatformWindow window, int x, int y)
{
    // Masking keeps a negative x out of the high word: (-1, 2) gives 0x0002FFFF.
    uint32_t xy = (uint32_t(y) & 0xFFFF) << 16 | (uint32_t(x) & 0xFFFF);
    return PlatformMessage{window, PlatformMsgMouseMove, 0, intptr_t(xy)};
}
