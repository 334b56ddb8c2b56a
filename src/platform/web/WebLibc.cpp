// The C library's formatting for the page's program: WebFormat in place of
// the library's vsnprintf, through which snprintf goes too, so that the
// library's floating-point formatting is not linked in.
#include <cstdarg>
#include <cstddef>

#include "platform/web/WebFormat.h"

extern "C" int vsnprintf(char* out, size_t size, const char* format, va_list args)
{
    return WebFormat(out, size, format, args);
}
