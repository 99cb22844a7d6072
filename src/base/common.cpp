// base/common.cpp: fatal errors, counted memory, the shared text buffer, the
// CPU-time limit, the resource marks and the run log.
#include "base/common.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/times.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

long memory_current = 0;
long memory_threshold = 0;
char* common_strbuf = nullptr;
int common_strbuf_alloc = 0;
volatile std::sig_atomic_t common_timed_out = 0;

namespace {

constexpr int kMarks = 7;
constexpr long kThresholdStep = 1000000;
constexpr long kMemoryLimit = 2098200575;  // threshold beyond which the run ends
constexpr int kMemoryLimitMb = 2000;
constexpr const char* kRunLog = "result.c";
constexpr const char* kTimeOutLog = "   time out \n";
constexpr const char* kMemOutLog = "        memout \n";

/// The settings that common_reset puts back.
const common_start_values<mc_stats> common_start;

float mark_time[kMarks];
long mark_memory_start[kMarks];
long mark_memory_max[kMarks];

[[noreturn]] void common_out_of_heap() { common_error("cannot allocate heap-space"); }

/// Seconds of user CPU time of the process and of its ended children: the
/// children's share is SPIN's and the front ends' work, the own share ours.
float common_time_reading() {
  struct tms t;
  times(&t);
  static const long ticks_per_second = sysconf(_SC_CLK_TCK);
  return static_cast<float>(t.tms_utime + t.tms_cutime) / static_cast<float>(ticks_per_second);
}

/// Every caller passes a constant, so a bad number is a programming error;
/// checked in every build, since a wrong index would corrupt the marks.
void common_check_mark(int res_mark_nr) {
  if (!((res_mark_nr >= 0) && (res_mark_nr < 7))) {
    fputs("Assertion `(res_mark_nr >= 0) && (res_mark_nr < 7)' failed.\n", stderr);
    abort();
  }
}

/// Closes the time part of a mark and prints it; returns false with -s0.
bool common_display(int n, const char* comment, float* tp, float* elapsed, float* mbytes) {
  common_check_mark(n);
  if (!mc_stats) return false;
  *elapsed = common_time_reading() - mark_time[n];
  printf("Statistics for common resources (%s):\n", comment);
  printf("  - Time   : %.2f seconds\n", *elapsed);
  mark_time[n] = -1.0f;
  if (tp) *tp = *elapsed;
  unsigned long memory = static_cast<unsigned long>(mark_memory_max[n] - mark_memory_start[n]);
  *mbytes = static_cast<float>(memory) * 9.5367431640625e-07f;
  printf("  - Memory : %lu bytes,  %lu Kbytes,  %.2f Mbytes\n\n", memory, memory / 1024, *mbytes);
  return true;
}

/// Writes the time-out texts with plain system calls; used from the signal
/// handler when the run did not reach a polling point in time.
void common_timeout_raw() {
  const char out[] = "time out ";
  ssize_t ignored = write(STDOUT_FILENO, out, sizeof out - 1);
  int fd = open(kRunLog, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (fd >= 0) {
    ignored = write(fd, kTimeOutLog, strlen(kTimeOutLog));
    close(fd);
  }
  (void)ignored;
}

void common_arm_profile_timer(long msecs) {
  struct itimerval it = {};
  it.it_value.tv_sec = msecs / 1000;
  it.it_value.tv_usec = (msecs % 1000) * 1000;
  setitimer(ITIMER_PROF, &it, nullptr);
}

}  // namespace

void common_error(const char* msg, ...) {
  fflush(stdout);
  fputs("error: ", stderr);
  va_list args;
  va_start(args, msg);
  vfprintf(stderr, msg, args);
  va_end(args);
  fputc('\n', stderr);
  exit(1);
}

FILE* common_fopen_regular(const char* path) {
  FILE* f = fopen(path, "r");
  struct stat st;
  if (f && (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))) {
    fclose(f);
    common_error("cannot read file %s", path);
  }
  return f;
}

void common_not_available(const char* mode) { common_error("%s is not available yet", mode); }

void common_reset() { common_start.restore(); }

void* common_malloc(size_t bytes) {
  void* block = malloc(bytes ? bytes : 1);
  if (!block) common_out_of_heap();
  common_count(bytes);
  return block;
}

void common_advise_huge(void* block, size_t bytes) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void common_count(size_t bytes) {
  common_check_timeout();
  long threshold_before = memory_threshold;
  memory_current += static_cast<long>(bytes);
  if (threshold_before > kMemoryLimit) {
    // A memory limit is a failed run, so it ends with status 1.
    common_log("%s", kMemOutLog);
    printf("\nmemory out %d M\n", kMemoryLimitMb);
    exit(1);
  }
  for (int n = 0; n < kMarks; n++)
    if (memory_current > mark_memory_max[n]) mark_memory_max[n] = memory_current;
  if (memory_current > memory_threshold) memory_threshold += kThresholdStep;
}

void common_free(void* ptr, size_t bytes) {
  memory_current -= static_cast<long>(bytes);
  free(ptr);
}

void* common_realloc(void* ptr, size_t new_size, long diff) {
  memory_current += diff;
  void* block = realloc(ptr, new_size ? new_size : 1);
  if (!block) common_out_of_heap();
  return block;
}

char* common_strdup(const char* s) {
  size_t size = strlen(s) + 1;
  memory_current += static_cast<long>(size);
  char* copy = static_cast<char*>(malloc(size));
  if (!copy) common_out_of_heap();
  memcpy(copy, s, size);
  return copy;
}

namespace {
// The length of the text in common_strbuf as the last append left it, so that
// a long text is built in time linear in its length.
size_t strbuf_length = 0;
}  // namespace

char* common_strbuf_new() {
  common_strbuf[0] = '\0';
  strbuf_length = 0;
  return common_strbuf;
}

void common_addbuf(const char* s, ...) {
  size_t len = strbuf_length;
  // A caller may have written the buffer itself.
  if (len >= static_cast<size_t>(common_strbuf_alloc) || common_strbuf[len] != '\0' ||
      (len > 0 && common_strbuf[len - 1] == '\0'))
    len = strlen(common_strbuf);
  size_t alloc = static_cast<size_t>(common_strbuf_alloc);
  if (len + 128 >= alloc) alloc += 256;
  va_list args;
  va_start(args, s);
  va_list probe;
  va_copy(probe, args);
  size_t need = static_cast<size_t>(vsnprintf(nullptr, 0, s, probe));
  va_end(probe);
  while (len + need + 1 > alloc) alloc += 256;
  if (alloc != static_cast<size_t>(common_strbuf_alloc)) {
    char* grown = static_cast<char*>(realloc(common_strbuf, alloc));
    if (!grown) common_out_of_heap();
    common_strbuf = grown;
    common_strbuf_alloc = static_cast<int>(alloc);
  }
  vsnprintf(common_strbuf + len, alloc - len, s, args);
  va_end(args);
  strbuf_length = len + need;
}

void common_log(const char* fmt, ...) {
  FILE* log = fopen(kRunLog, "a");
  if (!log) return;
  va_list args;
  va_start(args, fmt);
  vfprintf(log, fmt, args);
  va_end(args);
  fclose(log);
}

void timeout(int mins) { timeout_msecs(static_cast<long>(mins) * 60 * 1000); }

void timeout_msecs(long msecs) {
  struct sigaction action = {};
  action.sa_handler = timeout_handle;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGPROF, &action, nullptr);
  common_arm_profile_timer(msecs);
}

long common_timeout_remaining_msecs() {
  if (common_timed_out) return 0;
  struct itimerval it;
  if (getitimer(ITIMER_PROF, &it) != 0) return -1;
  // A timer that has run down raises its signal at once, so a zero value
  // with no expiry recorded is a timer that was never armed (or disarmed).
  if (it.it_value.tv_sec == 0 && it.it_value.tv_usec == 0) return -1;
  long msecs = static_cast<long>(it.it_value.tv_sec) * 1000 + it.it_value.tv_usec / 1000;
  return msecs > 0 ? msecs : 1;
}

void timeout_handle(int) {
  if (!common_timed_out) {
    // Only note the expiry: the run ends at its next polling point, where
    // output and the run log can be written safely. The backstop ends it
    // from here if no polling point comes within ten seconds.
    common_timed_out = 1;
    common_arm_profile_timer(10000);
    return;
  }
  common_timeout_raw();
  _exit(1);
}

void common_timeout_expired() {
  common_arm_profile_timer(0);
  printf("time out ");
  fflush(stdout);
  common_log("%s", kTimeOutLog);
  exit(1);
}

void common_resource_init() {
  for (int n = 0; n < kMarks; n++) {
    mark_time[n] = -1.0f;
    mark_memory_start[n] = -1;
    mark_memory_max[n] = -1;
  }
  common_strbuf_alloc = 256;
  common_strbuf = static_cast<char*>(malloc(common_strbuf_alloc));
  if (!common_strbuf) common_out_of_heap();
  common_strbuf_new();
  common_resource_setmark(0);
}

void common_resource_setmark(int res_mark_nr) {
  common_check_mark(res_mark_nr);
  mark_memory_start[res_mark_nr] = memory_current;
  mark_memory_max[res_mark_nr] = memory_current;
  memory_threshold = memory_current - memory_current % kThresholdStep;
  mark_time[res_mark_nr] = common_time_reading();
}

void common_resource_displaymark(int res_mark_nr, const char* comment, float* tp) {
  float elapsed, mbytes;
  common_display(res_mark_nr, comment, tp, &elapsed, &mbytes);
}

void common_resource_patch(int res_mark_nr, const char* comment, float* tp) {
  float elapsed, mbytes;
  if (!common_display(res_mark_nr, comment, tp, &elapsed, &mbytes)) return;
  common_log("%s   time:   %.2f          ", comment, elapsed);
  common_log("memory:    %.2f  Mbytes         ", mbytes);
  mark_time[res_mark_nr] = -1.0f;
  mark_memory_start[res_mark_nr] = -1;
  mark_memory_max[res_mark_nr] = -1;
}
