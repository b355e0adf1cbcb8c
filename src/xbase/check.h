// VX_ASSERT(cond): a precondition or invariant of our own code, checked in debug builds and
// in the sanitizer build (VX_ASSERTIONS), compiled away in release builds. A failed one is a
// fault of this program, never of a file it reads (damage in a file is an XbaseError): it
// names the condition and the place, and aborts.
#pragma once

#include <cstdio>
#include <cstdlib>

#if defined(VX_ASSERTIONS) || !defined(NDEBUG)
#define VX_ASSERT(cond) ((cond) ? void(0) : ::vx::assertionFailed(#cond, __FILE__, __LINE__))
#else
// The condition stays visible to the compiler (no unused-variable warnings) but never runs.
#define VX_ASSERT(cond) ((void)sizeof((cond) ? 1 : 0))
#endif

namespace vx {

[[noreturn]] inline void assertionFailed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace vx
