// The few C++ run-time services the intro needs, for a program built without
// the C run-time start-up code and without the C++ library's exception
// support: memory for operator new, the list of functions to run at exit.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <new>

#include "platform/win32/Win32Platform.h"

namespace {

// Static destructors register here while the constructors run.
enum { MaxExitFunctions = 64 };
void (*exitFunctions[MaxExitFunctions])(void);
int exitFunctionCount;

void* Allocate(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size ? size : 1); }

void Release(void* p)
{
    if (p) HeapFree(GetProcessHeap(), 0, p);
}

}  // namespace

extern "C" int atexit(void (*function)(void))
{
    if (exitFunctionCount >= MaxExitFunctions) return -1;
    exitFunctions[exitFunctionCount++] = function;
    return 0;
}

void Win32RunExitFunctions()
{
    while (exitFunctionCount > 0) exitFunctions[--exitFunctionCount]();
}

// Nothing in the program is imported as data, so the start-up code's fix-ups
// for such imports have nothing to do.
extern "C" void _pei386_runtime_relocator(void) {}

// Formatted text goes through the system's own formatter, not through the
// toolchain's C99 one, which alone would take a quarter of the program. The
// result is always terminated; like the C99 function, it returns a negative
// value when the text did not fit.
extern "C" int __mingw_vsnprintf(char* buffer, size_t size, const char* format, va_list args)
{
    if (size == 0) return -1;
    int n = _vsnprintf(buffer, size, format, args);
    buffer[size - 1] = '\0';
    return n;
}

// Without exceptions a failed allocation yields null for every form of new.
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
