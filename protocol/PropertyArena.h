// The child lists of one parsed property tree and their memory. A large
// answer has tens of thousands of small child lists; taking each list and
// its room from the heap, and giving each back, cost as much as building the
// records, and finding them all again to release them cost a cache miss per
// list. Here they come from a few large chunks, and all go at once, in the
// order they were made, when the tree's storage (TPropertyItems::storage,
// which holds the arena) goes.
//
// Small blocks are never given back one by one: a list's room is reserved
// from what the engine says it sends, so lists do not grow in the arena.
// A block above kLargeBlock (a long list, or one still growing) comes from
// the heap and goes back to it when the list lets it go, so growing a long
// list leaves no copies of its old room behind.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

class TPropertyItems;

class TPropertyArena final : public std::pmr::memory_resource {
 public:
  static constexpr size_t kLargeBlock = size_t{16} << 10;

  TPropertyArena() = default;
  ~TPropertyArena() override;
  TPropertyArena(const TPropertyArena&) = delete;
  TPropertyArena& operator=(const TPropertyArena&) = delete;

  // A new empty list whose object and room are the arena's, released with
  // the arena. What hangs below its items must be lists of this arena too.
  TPropertyItems* NewList();
  // Whether the list is an arena's (FreePropertyChildren leaves it, and all
  // below it, to the arena) rather than one built by code on the heap.
  static bool Made(const TPropertyItems& list);

  // Bytes taken from the heap for chunks, for tests and measures.
  size_t ChunkBytes() const { return chunk_bytes_; }

 private:
  struct TChunk {
    TChunk* previous;
  };
  static constexpr size_t kFirstChunk = size_t{4} << 10;
  static constexpr size_t kLastChunk = size_t{1} << 20;

  void* do_allocate(size_t bytes, size_t alignment) override;
  void do_deallocate(void* p, size_t bytes, size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
  void* NewChunk(size_t bytes, size_t alignment);

  std::vector<TPropertyItems*> lists_;
  TChunk* chunks_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  size_t chunk_bytes_ = 0;
};
