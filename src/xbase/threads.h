// The engine's threaded work: how many cores it may use, and running pieces side by side.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vx::xbase {

// Whether the engine's work may run on threads of its own. Not under mingw: its static runtime
// ends a thread that used the expression engine's thread_local pool with a fault, so there the
// keys, the index builds and the labels are worked out on the calling thread.
#ifdef _WIN32
inline constexpr bool kEngineThreads = false;
#else
inline constexpr bool kEngineThreads = true;
#endif

// The cores the engine's threaded work may use (at least 1; 1 where it has no threads).
inline unsigned engineCores() {
  return kEngineThreads ? std::max(1u, std::thread::hardware_concurrency()) : 1u;
}

// Runs fn(0) .. fn(n - 1), each on a thread of its own (the calling thread takes the first);
// the first exception thrown is rethrown once all have ended.
template <class F>
void sideBySide(size_t n, F&& fn) {
  std::mutex lock;
  std::exception_ptr failure;
  auto run = [&](size_t i) {
    try {
      fn(i);
    } catch (...) {
      std::lock_guard<std::mutex> hold(lock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> others;
  try {
    for (size_t i = 1; i < n; ++i) others.emplace_back(run, i);
  } catch (...) {
    for (auto& t : others) t.join();
    throw;
  }
  if (n > 0) run(0);
  for (auto& t : others) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vx::xbase
