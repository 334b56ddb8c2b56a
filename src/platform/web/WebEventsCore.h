// The page's events in the intro's message vocabulary: what the web layer
// posts for a key, for the page becoming active or inactive, and for the
// mouse moving over the screen. Plain code without the browser, so that the
// native build tests it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"

// The virtual key code of a key, from the `key` value of a keyboard event
// (UTF-8, `length` bytes): Escape 0x1B, letters as their capitals, digits,
// space, Enter, Tab, Backspace, the arrows, Shift, Control, Alt and F1 to
// F12 as on Windows; 0 for every other key.
uintptr_t WebVirtualKey(const char* key, size_t length);

// Whether the page counts as active. On the web, active means visible: shown,
// not hidden behind another tab or minimised. A page that is shown but has
// lost the focus (another window in front of part of it, a click into the
// page that embeds it, a file dialog) stays active and goes on drawing.
// Starts inactive.
struct WebPageState {
    bool active = false;  // the page's visibility, as last told to the window
};

// Takes in whether the page is now visible. When that makes it active or
// inactive, sets *message to the activation notice for `window` (code 1 or
// 0) and returns true; otherwise returns false and leaves *message alone.
bool WebPageChanged(WebPageState* state, bool visible, PlatformWindow window,
                    PlatformMessage* message);

// The notice of the mouse at (x, y) in screen pixels: x in the low word of
// lParam, y in the high word, each cut to 16 bits as Windows does.
PlatformMessage WebMouseMoveMessage(PlatformWindow window, int x, int y);
