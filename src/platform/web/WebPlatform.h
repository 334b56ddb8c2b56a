// What the intro's page program asks of the web layer beyond the platform
// interface.
#pragma once

#include <cstddef>

// The text buffer shared with the page: key names come in through it,
// messages for the page go out through it (NUL-terminated).
enum : size_t { WebTextSize = 256 };
char* WebTextBuffer();
