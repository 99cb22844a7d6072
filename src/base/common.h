// base/common.h: fatal errors, counted memory with the memory limit, the shared
// text buffer, the CPU-time limit, the resource marks and the run log; and the
// start-up values that the owners of run state reset their globals to.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <tuple>
#include <type_traits>

// ---- fatal errors ------------------------------------------------------------

/// Prints "error: ", the formatted message and a newline on standard error and
/// ends the process with status 1. Outside text is only ever an argument.
[[noreturn]] void common_error(const char* msg, ...) __attribute__((format(printf, 1, 2)));

/// Opens `path` for reading; null when it does not open. A file that opens
/// but is no regular file (a directory, a device, a pipe) is fatal "cannot
/// read file %s", before a scanner would fail on it naming nothing.
FILE* common_fopen_regular(const char* path);

/// The one refusal of a mode or feature that is not built yet:
/// "error: <mode> is not available yet", status 1.
[[noreturn]] void common_not_available(const char* mode);

// ---- counted memory ----------------------------------------------------------

extern long memory_current;    ///< bytes held through the counted operations
extern long memory_threshold;  ///< step threshold of the memory limit

/// Counted allocation of `bytes` uninitialised bytes; enforces the memory limit.
/// Release with common_free(p, bytes).
void* common_malloc(size_t bytes);
/// Asks for huge pages behind the whole 2 MB pages inside a large block
/// (advice only): tables that are reached at random addresses then miss the
/// address-translation cache less often.
void common_advise_huge(void* block, size_t bytes);
/// Counts `bytes` taken from memory of the caller's own (a record pool) as
/// common_malloc counts them, memory limit included; common_uncount gives them
/// back.
void common_count(size_t bytes);
inline void common_uncount(size_t bytes) { memory_current -= static_cast<long>(bytes); }
/// Subtracts `bytes` from the count and releases `ptr`.
void common_free(void* ptr, size_t bytes);
/// Resizes `ptr` to `new_size` bytes and adds `diff` to the count (no limit test).
void* common_realloc(void* ptr, size_t new_size, long diff);
/// Counted copy of `s` (length + 1 bytes; no limit test).
char* common_strdup(const char* s);

// ---- shared text buffer ------------------------------------------------------

extern char* common_strbuf;     ///< one NUL-terminated text; may move on append
extern int common_strbuf_alloc; ///< capacity in bytes

/// Empties the shared buffer and returns it.
char* common_strbuf_new();
/// Appends formatted text to the shared buffer, growing it in 256-byte steps.
void common_addbuf(const char* s, ...) __attribute__((format(printf, 1, 2)));

// ---- run log "result.c" ------------------------------------------------------

/// Appends formatted text to the run log; skipped silently when the log does
/// not open.
void common_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- CPU-time limit ----------------------------------------------------------

/// Arms the CPU-time limit at `mins` minutes of the process's own CPU time.
void timeout(int mins);
/// Test hook: arms the limit at `msecs` milliseconds.
void timeout_msecs(long msecs);
/// Signal handler of the limit: only records the expiry (and arms a backstop).
void timeout_handle(int sig);
/// What is left of the limit, in milliseconds of the process's own CPU time:
/// 0 once it has expired, -1 when no limit is armed. An outside tool gets this
/// as its own budget (of CPU time and of wall time).
long common_timeout_remaining_msecs();

extern volatile std::sig_atomic_t common_timed_out;
/// Ends the run for an expired limit: "time out " on standard output, the log
/// line "   time out \n", status 1.
[[noreturn]] void common_timeout_expired();
/// Polled by the hot loops (worklist steps, counted allocations, BDD calls).
inline void common_check_timeout() {
  if (common_timed_out) common_timeout_expired();
}

// ---- resource marks ----------------------------------------------------------

/// -s: the marks are shown and logged (1) or silent (0). Set by the driver
/// while it reads the options; lives for the run.
inline constinit int mc_stats = 1;

/// Puts mc_stats back to its start-up value; releases nothing. The rest of
/// this header lives for the process and is left alone: the memory count and
/// its threshold count blocks that are still held elsewhere, the shared
/// buffer is made once and handed out to callers, the CPU-time limit (the
/// armed timer and the expiry flag) belongs to the process, and each mark is
/// reopened by its user.
void common_reset();

/// Clears the seven marks, creates the shared buffer and opens mark 0.
void common_resource_init();
/// Opens mark `res_mark_nr` (0 to 6).
void common_resource_setmark(int res_mark_nr);
/// Closes mark `res_mark_nr` and prints what it measured under `comment`;
/// stores the elapsed seconds in *tp when tp is given. Nothing with -s0.
void common_resource_displaymark(int res_mark_nr, const char* comment, float* tp);
/// As common_resource_displaymark, and appends the measurement to the run log.
void common_resource_patch(int res_mark_nr, const char* comment, float* tp);

// ---- start-up values of run state ----------------------------------------------

/// The values that the run-state globals `G...` hold at start-up, so that a
/// reset function names its globals once and takes their defaults from their
/// initialisers alone. Define it at namespace scope in the owner's .cpp: it
/// copies the globals during static initialisation, when they still hold
/// their initialisers (they are constinit, so they hold them before any code
/// runs, and nothing writes them before main).
template <auto&... G>
class common_start_values {
 public:
  /// Assigns every global its start-up value.
  void restore() const {
    std::apply([](const auto&... v) { ((G = v), ...); }, values_);
  }

 private:
  std::tuple<std::remove_cvref_t<decltype(G)>...> values_{G...};
};
