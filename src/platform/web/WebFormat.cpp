// Formatting as snprintf does, for the integer and text conversions only.
#include "platform/web/WebFormat.h"

#include <cstdint>

namespace {

// Where the text goes: bytes past the room are counted, not written.
struct Sink {
    char* out;
    size_t room;    // bytes that may still be written, the NUL not counted
    size_t length;  // bytes of the whole text so far

    // Counts the byte even when there is no room for it, so that `length` ends as the length of
    // the whole text, which WebFormat returns.
    void Put(char c)
    {
        if (length < room) out[length] = c;
        ++length;
    }
    // A count of zero or less writes nothing.
    void Repeat(char c, int n)
    {
        for (; n > 0; --n) Put(c);
    }
};

// What stands between the percent sign and the conversion character. Each conversion starts from a
// fresh one, so no flag carries over to the next.
struct Conversion {
    bool left = false, zero = false, plus = false, space = false, alternate = false;
    int width = 0;
    int precision = -1;  // -1: none given
};

// Writes `digits` (n of them) with the sign or prefix in front, padded to the
// conversion's width.
void PutNumber(Sink& sink, const Conversion& conv, const char* prefix, const char* digits, int n)
{
    int prefixLength = 0;
    while (prefix[prefixLength]) ++prefixLength;
    // A precision is a minimum number of digits, filled up with zeros. "%6.3d" of -5 has a prefix
    // of 1, 2 zeros and 1 digit, so body is 4 and pad 2: two spaces, then -005.
    int zeros = conv.precision > n ? conv.precision - n : 0;
    int body = prefixLength + zeros + n;
    int pad = conv.width > body ? conv.width - body : 0;
    // A precision turns off the 0 flag, as in C.
    bool zeroPad = conv.zero && !conv.left && conv.precision < 0;
    // At most one of the three paddings is written: spaces in front, zeros after the prefix, or
    // spaces behind. The sign has to come before the zeros: "%05d" of -42 gives -0042.
    if (!conv.left && !zeroPad) sink.Repeat(' ', pad);
    for (int i = 0; i < prefixLength; ++i) sink.Put(prefix[i]);
    if (zeroPad) sink.Repeat('0', pad);
    sink.Repeat('0', zeros);
    for (int i = 0; i < n; ++i) sink.Put(digits[i]);
    if (conv.left) sink.Repeat(' ', pad);
}

// Makes the digits of `value` in `base` and leaves sign, precision and width to PutNumber. Signed
// values arrive as a magnitude, with the sign in `prefix`.
void PutUnsigned(Sink& sink, const Conversion& conv, uintmax_t value, unsigned base, bool upper,
                 const char* prefix)
{
    // Octal needs the most digits: 22 for a 64-bit value. Zeros from the precision are not stored
    // here, so a large precision cannot overrun it.
    char digits[24];
    int n = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Precision 0 with the value 0 writes no digits at all.
    if (value != 0 || conv.precision != 0) {
        char reversed[24];
        // The remainders come lowest digit first, hence the reversal below. Testing at the end
        // gives the value 0 its one digit.
        do {
            reversed[n++] = set[value % base];
            value /= base;
        } while (value != 0);
        for (int i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
    }
    PutNumber(sink, conv, prefix, digits, n);
}

}  // namespace

int WebFormat(char* out, size_t size, const char* format, va_list args)
{
    // One byte is set aside for the NUL. A size of 0 is handled apart, as size - 1 would wrap
    // round to a huge room.
    Sink sink{out, size > 0 ? size - 1 : 0, 0};
    // Each conversion leaves p on its last character, and the loop's ++p steps over it.
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            sink.Put(*p);
            continue;
        }
        Conversion conv;
        // Looks one character ahead, so p stays on the percent sign or the last flag taken. Flags
        // may come in any order and be repeated.
        for (;; ++p) {
            char f = p[1];
            if (f == '-')
                conv.left = true;
            else if (f == '0')
                conv.zero = true;
            else if (f == '+')
                conv.plus = true;
            else if (f == ' ')
                conv.space = true;
            else if (f == '#')
                conv.alternate = true;
            else
                break;
        }
        // Now p is on the first character after the flags.
        ++p;
        if (*p == '*') {
            conv.width = va_arg(args, int);
            // A negative width from an argument means left-aligned: -6 acts as the flag - with
            // width 6.
            if (conv.width < 0) {
                conv.left = true;
                conv.width = -conv.width;
            }
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') conv.width = conv.width * 10 + (*p++ - '0');
        }
        if (*p == '.') {
            ++p;
            // A point without a number means precision 0, which differs from none given.
            conv.precision = 0;
            if (*p == '*') {
                conv.precision = va_arg(args, int);
                // A negative precision from an argument counts as none given.
                if (conv.precision < 0) conv.precision = -1;
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') conv.precision = conv.precision * 10 + (*p++ - '0');
            }
        }
        // Length: 0 int, 1 long, 2 long long, 3 intmax_t, 4 size_t, 5 ptrdiff_t;
        // hh and h read an int and cut it.
        int length = 0, narrow = 0;
        if (*p == 'h') {
            narrow = p[1] == 'h' ? 8 : 16;
            p += p[1] == 'h' ? 2 : 1;
        } else if (*p == 'l') {
            length = p[1] == 'l' ? 2 : 1;
            p += p[1] == 'l' ? 2 : 1;
        } else if (*p == 'j') {
            length = 3, ++p;
        } else if (*p == 'z') {
            length = 4, ++p;
        } else if (*p == 't') {
            length = 5, ++p;
        }
        const char c = *p;
        // The format ended inside a conversion. Leaving the loop here keeps its ++p from stepping
        // past the NUL.
        if (c == '\0') break;
        switch (c) {
            case 'd':
            case 'i': {
                intmax_t v;
                // va_arg has to name the type that was passed, or this argument and those after it
                // would be misread.
                switch (length) {
                    case 1:
                        v = va_arg(args, long);
                        break;
                    case 2:
                        v = va_arg(args, long long);
                        break;
                    case 3:
                        v = va_arg(args, intmax_t);
                        break;
                    case 4:
                        v = intmax_t(va_arg(args, size_t));
                        break;
                    case 5:
                        v = va_arg(args, ptrdiff_t);
                        break;
                    default:
                        v = va_arg(args, int);
                        break;
                }
                // An argument narrower than int is passed as an int, so the cut is made here:
                // "%hhd" of 300 gives 44.
                if (narrow == 8) v = static_cast<signed char>(v);
                if (narrow == 16) v = static_cast<short>(v);
                // The subtraction is done unsigned because the most negative intmax_t has no
                // positive counterpart to negate to.
                uintmax_t magnitude = v < 0 ? uintmax_t(0) - uintmax_t(v) : uintmax_t(v);
                // A minus sign comes first, then the + flag, which overrides the space flag.
                const char* sign = v < 0 ? "-" : conv.plus ? "+" : conv.space ? " " : "";
                PutUnsigned(sink, conv, magnitude, 10, false, sign);
                break;
            }
            case 'u':
            case 'o':
            case 'x':
            case 'X': {
                uintmax_t v;
                switch (length) {
                    case 1:
                        v = va_arg(args, unsigned long);
                        break;
                    case 2:
                        v = va_arg(args, unsigned long long);
                        break;
                    case 3:
                        v = va_arg(args, uintmax_t);
                        break;
                    case 4:
                        v = va_arg(args, size_t);
                        break;
                    case 5:
                        v = uintmax_t(va_arg(args, ptrdiff_t));
                        break;
                    default:
                        v = va_arg(args, unsigned int);
                        break;
                }
                if (narrow == 8) v = static_cast<unsigned char>(v);
                if (narrow == 16) v = static_cast<unsigned short>(v);
                const unsigned base = c == 'u' ? 10 : c == 'o' ? 8 : 16;
                const char* prefix = "";
                // Zero gets no 0x, as in C.
                if (conv.alternate && v != 0 && base == 16) prefix = c == 'x' ? "0x" : "0X";
                if (conv.alternate && base == 8) {
                    // The leading 0 of # is a digit: it counts towards the precision.
                    uintmax_t t = v;
                    int n = 0;
                    do {
                        ++n;
                        t /= 8;
                    } while (t != 0);
                    if (v == 0) n = 0;
                    // Asks for one digit more than the value has, so PutNumber adds the zero: 8 is
                    // "10" in octal, n is 2, and precision 3 gives 010. For the value 0, n is 0
                    // and precision 1 gives a single 0.
                    if (conv.precision <= n) conv.precision = n + 1;
                }
                PutUnsigned(sink, conv, v, base, c == 'X', prefix);
                break;
            }
            case 'p': {
                Conversion hex = conv;
                // Without a precision, a null pointer still gets its digit: 0x0.
                hex.precision = -1;
                PutUnsigned(sink, hex, uintptr_t(va_arg(args, void*)), 16, false, "0x");
                break;
            }
            case 'c': {
                char ch = char(va_arg(args, int));
                Conversion text = conv;
                // PutNumber would take a precision or the 0 flag as a call for zeros, so both are
                // cleared and the padding is spaces. The length of 1 lets even a NUL character be
                // written.
                text.precision = -1;
                text.zero = false;
                PutNumber(sink, text, "", &ch, 1);
                break;
            }
            case 's': {
                const char* s = va_arg(args, const char*);
                // A null string is replaced before the precision is applied, so "%.3s" then gives
                // "(nu".
                if (!s) s = "(null)";
                int n = 0;
                while (s[n] && (conv.precision < 0 || n < conv.precision)) ++n;
                Conversion text = conv;
                // The precision has done its work in limiting n. Left in place, it would make
                // PutNumber turn "%.5s" of "ab" into 000ab.
                text.precision = -1;
                text.zero = false;
                PutNumber(sink, text, "", s, n);
                break;
            }
            // The argument is taken though its value is not used, so that later conversions read
            // their own.
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                (void)va_arg(args, double);
                sink.Put('?');
                break;
            case '%':
                sink.Put('%');
                break;
            // Flags, width, precision and length are dropped: "%5y" gives "%y".
            default:
                // Not a conversion: the text as it stands.
                sink.Put('%');
                sink.Put(c);
                break;
        }
    }
    // The NUL goes after the text, or in the last byte if the text was cut. With size 4, "12345"
    // leaves "123" and the NUL, and 5 is returned.
    if (size > 0) out[sink.length < sink.room ? sink.length : sink.room] = '\0';
    return int(sink.length);
}
