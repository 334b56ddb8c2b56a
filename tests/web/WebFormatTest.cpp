// The page program's own formatting against the C library's: for every
// format below, and for buffers too small for the text, WebFormat writes what
// vsnprintf writes and returns the same length.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/web/WebFormat.h"

namespace {

// Formats with both into buffers of `size` bytes (guarded by a marker after
// them) and compares.
void ExpectSameInto(size_t size, const char* format, va_list args)
{
    // Must stay larger than the biggest size in ExpectSame, because the comparison reads size + 1
    // bytes: 201 of the 300 at present.
    char mine[300], theirs[300];
    std::memset(mine, '#', sizeof mine);
    std::memset(theirs, '#', sizeof theirs);
    va_list a, b;
    // Formatting uses up a va_list, so each formatter walks a copy of its own.
    va_copy(a, args);
    va_copy(b, args);
    int m = WebFormat(mine, size, format, a);
    int t = std::vsnprintf(theirs, size, format, b);
    va_end(a);
    va_end(b);
    EXPECT_EQ(t, m) << "format \"" << format << "\" into " << size << " bytes";
    // Built with an explicit length, the strings run past the terminator: untouched '#' bytes are
    // compared too, and the last one shows a write beyond size.
    EXPECT_EQ(std::string(theirs, size + 1), std::string(mine, size + 1))
        << "format \"" << format << "\" into " << size << " bytes";
}

void ExpectSame(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Size 0 must leave the buffer untouched, 1 has room for the terminator alone, and 6 for five
    // characters and the terminator; the returned length is the full text's each time.
    for (size_t size : {size_t(200), size_t(0), size_t(1), size_t(6)}) {
        va_list copy;
        va_copy(copy, args);
        ExpectSameInto(size, format, copy);
        va_end(copy);
    }
    va_end(args);
}

TEST(WebFormat, TheLoadersMessages)
{
    ExpectSame("%llu bytes, too short for a module", 3ULL);
    ExpectSame("not a Future Composer module (magic \"%s\", not \"SMOD\" or \"FC14\")", "R?FF");
    ExpectSame("%s at offset %lld (%lld bytes) ends past the end of the %llu-byte module",
               "pattern data", 1100LL, 3200LL, 24480ULL);
    ExpectSame("%s at offset %lld (%lld bytes) begins before the start of the module",
               "sample data", -5LL, 64LL);
    ExpectSame("sequence size %d is negative", INT_MIN);
    ExpectSame("%d entries, %lld rows, %lld ticks, %lld.%02lld seconds at 50 Hz before it loops",
               66, 1056LL, 3168LL, 63LL, 36LL);
}

TEST(WebFormat, SignedIntegers)
{
    ExpectSame("%d|%i|%d|%d", 0, -1, INT_MAX, INT_MIN);
    ExpectSame("%ld|%lld|%lld", -123456789L, LLONG_MAX, LLONG_MIN);
    ExpectSame("%+d|% d|%+d|% d", 5, 5, -5, -5);
    // Zero padding goes after the sign (-42 gives "-0042"), and '-' overrides '0'.
    ExpectSame("%5d|%-5d|%05d|%-05d|%05d", 42, 42, 42, 42, -42);
    // Precision is a minimum of digits: 7 gives "007", 0 with %.0d gives nothing, and %08.3d pads
    // with spaces.
    ExpectSame("%.3d|%.0d|%.0d|%8.3d|%-8.3d|%08.3d", 7, 0, 3, -7, 7, 7);
    // A negative width from the arguments means left-aligned: -6 with 3 gives "3" and five spaces.
    ExpectSame("%*d|%-*d|%*d|%.*d", 6, 1, 6, 2, -6, 3, 4, 9);
    // The values wrap to the narrower type: 300 to 44, 70000 to 4464, -129 to 127.
    ExpectSame("%hhd|%hd|%hhd", 300, 70000, -129);
    ExpectSame("%zd|%td|%jd", size_t(12), ptrdiff_t(-34), intmax_t(56));
}

TEST(WebFormat, UnsignedIntegers)
{
    ExpectSame("%u|%u|%lu|%llu", 0u, UINT_MAX, ULONG_MAX, ULLONG_MAX);
    ExpectSame("%x|%X|%#x|%#X|%#x", 0xBEEFu, 0xBEEFu, 255u, 255u, 0u);
    // '#' adds a zero only where none leads already: 8 gives "010" with or without the precision,
    // and 0 stays "0".
    ExpectSame("%o|%#o|%#o|%#.3o|%#o", 8u, 8u, 0u, 8u, 01234u);
    ExpectSame("%08x|%-8x|%#010x|%.6x|%+u|% u", 0xABCu, 0xABCu, 0xABCu, 0xABCu, 7u, 7u);
    ExpectSame("%hhu|%hu|%zu|%.0u", 511u, 131071u, size_t(99), 0u);
}

TEST(WebFormat, TextAndCharacters)
{
    ExpectSame("%s|%.2s|%5s|%-5s|%.0s|%*.*s", "abc", "abc", "abc", "abc", "abc", 7, 2, "xyz");
    ExpectSame("%c%c%c|%3c|%-3c|", 'O', 'K', '!', 'a', 'b');
    ExpectSame("100%% sure, %s", "no");
    ExpectSame("");
    ExpectSame("a text longer than six bytes without conversions");
}

// Checked against a fixed text, as the C library would print the number. The double must still be
// consumed, or the last %d would not read 3.
TEST(WebFormat, FloatingPointTakesItsArgumentAndShowsAQuestionMark)
{
    char out[40];
    auto format = [&out](const char* f, ...) {
        va_list args;
        va_start(args, f);
        int n = WebFormat(out, sizeof out, f, args);
        va_end(args);
        return n;
    };
    EXPECT_EQ(5, format("%d %f %d", 1, 2.5, 3));
    EXPECT_STREQ("1 ? 3", out);
}

}  // namespace
