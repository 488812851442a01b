// The program's operator new: it notes the size of a failed allocation before throwing,
// which the fatal error's text needs, and honours the tests' limit.
#include "allocation.h"

#include <atomic>
#include <cstdlib>

#include "fatal.h"

namespace zanvo {
namespace {

thread_local size_t t_failedBytes = 0;
std::atomic<size_t> g_limit{0};

}  // namespace

size_t LastFailedAllocation() { return t_failedBytes; }
void SetAllocationLimit(size_t bytes) { g_limit.store(bytes, std::memory_order_relaxed); }
void FailAllocation() { FatalOutOfMemory(t_failedBytes); }

}  // namespace zanvo

void* operator new(size_t bytes) {
  size_t limit = zanvo::g_limit.load(std::memory_order_relaxed);
  void* p = limit && bytes > limit ? nullptr : std::malloc(bytes ? bytes : 1);
  if (!p) {
    zanvo::t_failedBytes = bytes;
    throw std::bad_alloc();
  }
  return p;
}

void* operator new[](size_t bytes) { return operator new(bytes); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
