#include "protocol/PropertyArena.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "protocol/DbgpTypes.h"

TPropertyArena::~TPropertyArena() {
  // Front to back through the chunks, as the lists were made: the records
  // are read in the order the memory lies, not link by link.
  for (TPropertyItems* list : lists_) list->~TPropertyItems();
  while (chunks_) {
    TChunk* previous = chunks_->previous;
    ::operator delete(chunks_);
    chunks_ = previous;
  }
}

TPropertyItems* TPropertyArena::NewList() {
  auto* list = new (allocate(sizeof(TPropertyItems), alignof(TPropertyItems))) TPropertyItems(this);
  lists_.push_back(list);
  return list;
}

bool TPropertyArena::Made(const TPropertyItems& list) {
  // Nothing in Vireo changes the default resource, so every list built by
  // code has the heap's; only NewList gives a list another one.
  return list.get_allocator().resource() != std::pmr::new_delete_resource();
}

namespace {

// A record's alignment is the heap's own; only a larger one needs the
// aligned forms.
constexpr size_t kHeapAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

void* HeapBlock(size_t bytes, size_t alignment) {
  return alignment > kHeapAlignment ? ::operator new(bytes, std::align_val_t{alignment}) : ::operator new(bytes);
}

void FreeHeapBlock(void* p, size_t alignment) {
  if (alignment > kHeapAlignment) ::operator delete(p, std::align_val_t{alignment});
  else ::operator delete(p);
}

}  // namespace

void* TPropertyArena::do_allocate(size_t bytes, size_t alignment) {
  if (bytes > kLargeBlock) return HeapBlock(bytes, alignment);
  const auto at = reinterpret_cast<uintptr_t>(next_);
  const uintptr_t aligned = (at + alignment - 1) & ~(uintptr_t{alignment} - 1);
  if (next_ && aligned + bytes <= reinterpret_cast<uintptr_t>(end_)) {
    next_ = reinterpret_cast<char*>(aligned + bytes);
    return reinterpret_cast<void*>(aligned);
  }
  return NewChunk(bytes, alignment);
}

void TPropertyArena::do_deallocate(void* p, size_t bytes, size_t alignment) {
  if (bytes > kLargeBlock) FreeHeapBlock(p, alignment);
}

void* TPropertyArena::NewChunk(size_t bytes, size_t alignment) {
  // Each chunk as large as all before it, so a small answer takes little
  // and a large one few chunks.
  const size_t room = std::max(std::clamp(chunk_bytes_, kFirstChunk, kLastChunk), sizeof(TChunk) + alignment + bytes);
  auto* chunk = static_cast<TChunk*>(::operator new(room));
  chunk->previous = chunks_;
  chunks_ = chunk;
  chunk_bytes_ += room;
  next_ = reinterpret_cast<char*>(chunk + 1);
  end_ = reinterpret_cast<char*>(chunk) + room;
  return do_allocate(bytes, alignment);
}
