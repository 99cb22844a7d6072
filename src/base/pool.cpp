// base/pool.cpp: fixed-size records taken from large blocks.
#include "base/pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/common.h"

namespace {

constexpr size_t kFirstBlock = size_t{64} << 10;  // small runs stay small
constexpr size_t kLargestBlock = size_t{32} << 20;
constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

// A record is at least pointer-sized because give() keeps the free-list link in its first bytes.
RecordPool::RecordPool(size_t record_bytes)
    : record_bytes_(std::max(record_bytes, sizeof(void*))) {}

RecordPool::~RecordPool() { release_blocks(); }

void* RecordPool::take() {
  if (!own_blocks) {
    live_++;
    return common_malloc(record_bytes_);
  }
  common_count(record_bytes_);
  live_++;
  if (free_) {
    void* r = free_;
    // The link to the next free record must be read out now, before the caller overwrites it.
    std::memcpy(&free_, r, sizeof free_);
    return r;
  }
  // Reached only when the free list is empty; whatever is left at the end of the old block stays
  // unused.
  if (next_ + record_bytes_ > end_) grow();
  void* r = next_;
  next_ += record_bytes_;
  return r;
}

void RecordPool::give(void* record) {
  live_--;
  if (!own_blocks) {
    common_free(record, record_bytes_);
    return;
  }
  common_uncount(record_bytes_);
  std::memcpy(record, &free_, sizeof free_);
  free_ = record;
  if (live_ == 0) release_blocks();
}

void RecordPool::forget(long records) {
  live_ -= records;
  common_uncount(static_cast<size_t>(records) * record_bytes_);
  if (live_ == 0) release_blocks();
}

void RecordPool::grow() {
  // Blocks double from 64 KB, so the sixth is 2 MB and the tenth reaches the 32 MB cap.
  const size_t bytes =
      blocks_.empty() ? kFirstBlock : std::min(blocks_.back().bytes * 2, kLargestBlock);
  // A large block starts on a huge-page boundary, so that all of it can be
  // backed by huge pages: map a little more and cut the ends off.
  const size_t slack = bytes >= kHugePage ? kHugePage : 0;
  void* mapped =
      mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) common_error("cannot allocate heap-space");
  char* base = static_cast<char*>(mapped);
  if (slack) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(base);
    // With `base` 0.5 MB past a boundary, `head` is 1.5 MB and the remaining 0.5 MB of slack is
    // cut from the end; the outer remainder makes `head` 0 when `base` is already aligned.
    const size_t head = (kHugePage - at % kHugePage) % kHugePage;
    if (head) munmap(base, head);
    if (slack - head) munmap(base + head + bytes, slack - head);
    base += head;
    common_advise_huge(base, bytes);
  }
  blocks_.push_back(Block{base, bytes});
  next_ = base;
  end_ = base + bytes;
}

// The free list and both block pointers point into the unmapped memory, so they are cleared too;
// the next take() then starts again with a 64 KB block.
void RecordPool::release_blocks() {
  for (const Block& b : blocks_) munmap(b.base, b.bytes);
  blocks_.clear();
  next_ = end_ = nullptr;
  free_ = nullptr;
}
