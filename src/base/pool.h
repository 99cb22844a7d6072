// base/pool.h: fixed-size records taken from large blocks.
//
// The saturations make millions of small records and reach them in random
// order, so the cost is the address translation and the cache misses of each
// access, not the allocation. Records from a pool lie together in blocks that
// grow to 32 MB and are backed by huge pages where the system allows it, and a
// released record is reused by the next allocation. Records are counted memory
// (common_count), one record at a time, so the statistics and the memory limit
// see the same figures as with common_malloc. The blocks go back to the system
// once every record of the pool is released.
//
// Built with AddressSanitizer, a pool hands out common_malloc'ed records, so
// that a use after release is still reported.
#pragma once

#include <cstddef>
#include <vector>

class RecordPool {
 public:
  /// Whether records come from the pool's own blocks (and are reused) rather
  /// than one by one from common_malloc, as under AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
  static constexpr bool own_blocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  static constexpr bool own_blocks = false;
#else
  static constexpr bool own_blocks = true;
#endif
#else
  static constexpr bool own_blocks = true;
#endif

  explicit RecordPool(size_t record_bytes);
  ~RecordPool();
  RecordPool(const RecordPool&) = delete;
  RecordPool& operator=(const RecordPool&) = delete;

  /// An uninitialised record (counted).
  void* take();
  /// Gives a record of take() back (uncounted).
  void give(void* record);
  /// Counts `records` taken records as given back without touching them
  /// (only with own blocks): their space is reused once the pool is empty. For
  /// a caller that drops many records at once with nothing to release inside
  /// them, where giving each back would read and write every record.
  void forget(long records);
  /// Records taken and not given back.
  long live() const { return live_; }

 private:
  void grow();
  void release_blocks();

  struct Block {
    char* base;
    size_t bytes;
  };
  size_t record_bytes_;
  std::vector<Block> blocks_;
  char* next_ = nullptr;  ///< the next never-used record of the newest block
  char* end_ = nullptr;   ///< the end of the newest block
  void* free_ = nullptr;  ///< given-back records, linked through their first word
  long live_ = 0;
};

/// The one pool of records of type `T`, made at its first use.
template <class T>
RecordPool& record_pool_of() {
  static RecordPool pool(sizeof(T));
  return pool;
}
