// boolprog/bpstruc.cpp: the boolean-program reader's entry points and the
// arena of its records.
#include "boolprog/bpstruc.h"

#include <cstdint>
#include <cstring>

#include "base/common.h"

namespace {

const common_start_values<bp_functions, bp_globals, bp_numglobals, bp_funcount, bp_labelcount,
                          bp_decls, bp_declcount, bp_parms, bp_doing_parms, bp_line, bp_column>
    bpstruc_start;

// The arena: records are never freed one by one, so they are cut from large
// counted blocks and released together. A block starts with its header.
struct bpstruc_block {
  bpstruc_block* next;
  size_t size;  ///< bytes of the whole block, header included
};

constexpr size_t kBlockSize = size_t{1} << 16;
constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t kHeader = (sizeof(bpstruc_block) + kAlign - 1) / kAlign * kAlign;

bpstruc_block* arena_blocks = nullptr;
char* arena_free = nullptr;  ///< next free byte of the newest ordinary block
size_t arena_left = 0;

char* bpstruc_new_block(size_t bytes) {
  const size_t size = kHeader + bytes;
  auto* block = static_cast<bpstruc_block*>(common_malloc(size));
  memset(block, 0, size);
  block->size = size;
  block->next = arena_blocks;
  arena_blocks = block;
  return reinterpret_cast<char*>(block) + kHeader;
}

}  // namespace

void* bp_alloc(size_t bytes) {
  bytes = (bytes + kAlign - 1) / kAlign * kAlign;
  if (bytes == 0) bytes = kAlign;
  // A large record gets a block of its own, so the current block goes on.
  if (bytes > kBlockSize / 4) return bpstruc_new_block(bytes);
  if (bytes > arena_left) {
    arena_free = bpstruc_new_block(kBlockSize - kHeader);
    arena_left = kBlockSize - kHeader;
  }
  void* p = arena_free;
  arena_free += bytes;
  arena_left -= bytes;
  return p;
}

void bp_bad_token() { common_error("can't happen"); }

void bp_read(const char* filename) {
  bp_line = 1;
  bp_column = 1;
  FILE* file = common_fopen_regular(filename);
  if (!file) common_error("program file %s not found", filename);
  bp_scan_file(file);
  const int failed = bpparse();
  bp_scan_done();
  fclose(file);
  if (failed) common_error("parse errors encountered");
}

void bpstruc_reset() {
  while (arena_blocks) {
    bpstruc_block* next = arena_blocks->next;
    common_free(arena_blocks, arena_blocks->size);
    arena_blocks = next;
  }
  arena_free = nullptr;
  arena_left = 0;
  bpstruc_start.restore();
}
