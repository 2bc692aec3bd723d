#include "counting_new.h"

#include <cstdlib>
#include <new>

std::atomic<bool> counting{false};
std::atomic<size_t> counted{0};
std::atomic<long> live_blocks{0};

void* operator new(size_t size) {
  if (counting.load(std::memory_order_relaxed)) counted.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    live_blocks.fetch_add(1, std::memory_order_relaxed);
    return p;
  }
  throw std::bad_alloc();
}
// Out of line, so that the compiler does not match the free() here against
// the operator new it inlined at a call site.
__attribute__((noinline)) void operator delete(void* p) noexcept {
  if (p) live_blocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { operator delete(p); }
