// Formatting as snprintf does, for the integer and text conversions only: the
// page's program formats no floating-point numbers, and the C library's
// formatting, with its floating-point part, would be several kilobytes of it.
// Plain code without the browser, so that the native build tests it.
#pragma once

#include <cstdarg>
#include <cstddef>

// vsnprintf for the conversions d i u o x X c s p and %%, with the flags
// - 0 + space #, a field width and a precision (numbers or *), and the
// lengths hh h l ll j z t. Writes at most `size` bytes, the last of them a
// NUL (nothing when size is 0), and returns the length the whole text has.
// A floating-point conversion takes its argument and writes "?".
int WebFormat(char* out, size_t size, const char* format, va_list args);
