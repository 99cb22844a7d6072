// Fatal errors, counted memory, the text buffer, the limits and the marks; the
// reset of the settings and the start-up values that resets take.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/common.h"
#include "testutil.h"

namespace {

// Resets the settings before and after each test, so a limit, a mark or a switched-off statistic
// does not reach the next one. The byte count survives a reset, which is why the tests compare it
// with a value taken at their start.
class CommonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset keeps the text buffer, so a null buffer means that the initialisation has not run
    // in this process.
    if (!common_strbuf) common_resource_init();
    common_reset();
  }
  void TearDown() override { common_reset(); }
  testutil::ScratchDir dir_;
};

/// Runs `body` with standard output sent to the file "stdout.txt".
template <class F>
void with_stdout_to_file(F body) {
  fflush(stdout);
  // Nothing puts standard output back, so callers run this inside EXPECT_EXIT, where only the
  // child process is redirected.
  if (!freopen("stdout.txt", "w", stdout)) abort();
  body();
}

TEST_F(CommonTest, ErrorPrintsMessageAndEndsWithStatus1) {
  // The pattern is matched against the child's standard error; its anchors leave no room for
  // further text.
  EXPECT_EXIT(common_error("x %d", 3), testing::ExitedWithCode(1), "^error: x 3\n$");
  // A message with its own newline ends in an empty line.
  EXPECT_EXIT(common_error("**\n The file %s does not exist! **\n", "m.pds"),
              testing::ExitedWithCode(1), "^error: \\*\\*\n The file m.pds does not exist! \\*\\*\n\n$");
}

TEST_F(CommonTest, CountedOperationsKeepTheByteCount) {
  long before = memory_current;
  void* p = common_malloc(100);
  EXPECT_EQ(memory_current, before + 100);
  // The last argument is the growth, not the old size: 100 + 200 = 300.
  p = common_realloc(p, 300, 200);
  EXPECT_EQ(memory_current, before + 300);
  common_free(p, 300);
  EXPECT_EQ(memory_current, before);
  char* s = common_strdup("abc");
  EXPECT_STREQ(s, "abc");
  // Three characters and the terminator; the caller has to pass the same 4 when freeing.
  EXPECT_EQ(memory_current, before + 4);
  common_free(s, 4);
  EXPECT_EQ(memory_current, before);
}

TEST_F(CommonTest, ThresholdFollowsTheCountInSteps) {
  void* big = common_malloc(2500000);
  common_resource_setmark(4);
  // The mark rounds the count down to a full million: a count of 2,500,000 gives 2,000,000.
  long base = memory_current - memory_current % 1000000;
  EXPECT_EQ(memory_threshold, base);
  // One allocation that passes the threshold raises it once, however far.
  void* more = common_malloc(2100000);
  EXPECT_EQ(memory_threshold, base + 1000000);
  // One byte is enough for the next step, because the count is still more than a million above the
  // threshold.
  void* tiny = common_malloc(1);
  EXPECT_EQ(memory_threshold, base + 2000000);
  // Reallocations and copies change the count but not the threshold.
  more = common_realloc(more, 4100000, 2000000);
  EXPECT_EQ(memory_threshold, base + 2000000);
  common_free(tiny, 1);
  common_free(more, 4100000);
  common_free(big, 2500000);
}

TEST_F(CommonTest, MemoryLimitEndsTheRunAsAFailure) {
  EXPECT_EXIT(
      {
        with_stdout_to_file([] {
          // Only the threshold is set high, so the limit is reached without really using that much
          // memory. The change stays in the child process.
          memory_threshold = 2099000000;
          void* p = common_realloc(nullptr, 16, 16);  // no limit test here
          (void)p;
          // This line in the output proves that the reallocation returned and that the allocation
          // after it ended the run.
          printf("after realloc\n");
          common_malloc(16);
        });
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(testutil::read_file("stdout.txt"), "after realloc\n\nmemory out 2000 M\n");
  EXPECT_EQ(testutil::read_file("result.c"), "        memout \n");
}

TEST_F(CommonTest, CpuTimeLimitEndsAtTheNextPollingPoint) {
  EXPECT_EXIT(
      {
        with_stdout_to_file([] {
          printf("working ");
          timeout_msecs(50);
          // The loop both uses up CPU time and supplies the polling points, since the expiry is
          // acted on inside these calls.
          for (;;) common_free(common_malloc(8), 8);
        });
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(testutil::read_file("stdout.txt"), "working time out ");
  EXPECT_EQ(testutil::read_file("result.c"), "   time out \n");
}

TEST_F(CommonTest, CpuTimeBackstopWritesWithoutStdio) {
  // The second expiry means no polling point came: the handler itself ends it.
  EXPECT_EXIT(
      {
        with_stdout_to_file([] {
          // The handler is called directly, without a timer. No allocation comes between the two
          // calls, so the first expiry is still pending at the second.
          timeout_handle(SIGPROF);
          timeout_handle(SIGPROF);
        });
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(testutil::read_file("stdout.txt"), "time out ");
  EXPECT_EQ(testutil::read_file("result.c"), "   time out \n");
}

TEST_F(CommonTest, RemainingCpuTimeOfTheLimit) {
  timeout_msecs(0);
  EXPECT_EQ(common_timeout_remaining_msecs(), -1);  // no limit armed
  timeout_msecs(4000);
  const long left = common_timeout_remaining_msecs();
  EXPECT_GT(left, 3000);
  EXPECT_LE(left, 4100);  // the timer counts in ticks
  // The flag outranks the timer, which still has almost four seconds left here.
  common_timed_out = 1;
  EXPECT_EQ(common_timeout_remaining_msecs(), 0);
  common_timed_out = 0;
  // Disarmed so that the timer cannot expire during a later test.
  timeout_msecs(0);
  EXPECT_EQ(common_timeout_remaining_msecs(), -1);
}

TEST_F(CommonTest, TextBufferGrowsAsFarAsNeeded) {
  common_strbuf_new();
  std::string long_text(1000, 'x');
  common_addbuf("%s", long_text.c_str());
  EXPECT_EQ(std::string(common_strbuf), long_text);
  EXPECT_EQ(common_strbuf_alloc % 256, 0);
  // Strictly more than 1000, as the terminator needs a byte too; with steps of 256 that means at
  // least 1024.
  EXPECT_GT(common_strbuf_alloc, 1000);
  common_addbuf("%d-%s", 42, "y");
  EXPECT_EQ(std::string(common_strbuf), long_text + "42-y");
  EXPECT_STREQ(common_strbuf_new(), "");
  // Text that itself looks like a format stays text.
  common_addbuf("%s", "%n%s");
  EXPECT_STREQ(common_strbuf, "%n%s");
}

TEST_F(CommonTest, MarkDisplaysTimeAndPeakMemory) {
  common_resource_setmark(2);
  void* p = common_malloc(3000);
  common_free(p, 3000);
  // A negative start value shows that the call stored a time, since a measured one cannot be below
  // zero.
  float seconds = -5;
  testing::internal::CaptureStdout();
  common_resource_displaymark(2, "post*", &seconds);
  std::string out = testing::internal::GetCapturedStdout();
  // The block is already freed, so the 3000 bytes are the peak since the mark. Kbytes are cut to
  // whole numbers: 3000 / 1024 gives 2.
  EXPECT_EQ(out,
            "Statistics for common resources (post*):\n"
            "  - Time   : 0.00 seconds\n"
            "  - Memory : 3000 bytes,  2 Kbytes,  0.00 Mbytes\n\n");
  EXPECT_GE(seconds, 0.0f);
}

TEST_F(CommonTest, PatchAlsoWritesTheRunLogColumns) {
  common_resource_setmark(3);
  void* p = common_malloc(3 * 1048576);
  common_free(p, 3 * 1048576);
  testing::internal::CaptureStdout();
  // A null pointer for the seconds is allowed; the time is then only printed and logged.
  common_resource_patch(3, "overall", nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("  - Memory : 3145728 bytes,  3072 Kbytes,  3.00 Mbytes\n\n"),
            std::string::npos);
  EXPECT_EQ(testutil::read_file("result.c"),
            "overall   time:   0.00          memory:    3.00  Mbytes         ");
}

TEST_F(CommonTest, StatisticsOffPrintsAndLogsNothing) {
  mc_stats = 0;
  common_resource_setmark(5);
  // An arbitrary value that must come back unchanged: with statistics off, the caller's variable
  // is not written either.
  float seconds = 7.5f;
  testing::internal::CaptureStdout();
  common_resource_displaymark(5, "x", &seconds);
  common_resource_patch(5, "overall", &seconds);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(seconds, 7.5f);
  EXPECT_EQ(testutil::read_file("result.c"), "");
}

TEST_F(CommonTest, RunLogAppendsAndSurvivesAnUnwritableLog) {
  common_log("\n%s     %s    ", "m.pds", "100%s");
  common_log("  Yes ");
  EXPECT_EQ(testutil::read_file("result.c"), "\nm.pds     100%s      Yes ");
  std::remove("result.c");
  // A directory in the log's place makes opening it for writing fail even for root, whom file
  // permissions would not stop.
  ASSERT_EQ(mkdir("result.c", 0755), 0);  // a log that cannot be opened
  common_log("ignored");
  rmdir("result.c");
}

TEST_F(CommonTest, MarkNumberOutOfRangeIsAProgrammingError) {
  // Valid marks are 0 to 6, so 7 is the first number past the end.
  EXPECT_DEATH(common_resource_setmark(7), "\\(res_mark_nr >= 0\\) && \\(res_mark_nr < 7\\)");
  EXPECT_DEATH(common_resource_displaymark(-1, "x", nullptr), "res_mark_nr");
}

TEST_F(CommonTest, ResetPutsTheStatisticsBackAndKeepsTheCountAndTheBuffer) {
  // Held across the reset: if the count were cleared, freeing this block afterwards would take it
  // below zero.
  void* held = common_malloc(10);
  const long count = memory_current;
  const char* buffer = common_strbuf;
  mc_stats = 0;
  common_reset();
  EXPECT_EQ(mc_stats, 1);
  EXPECT_EQ(memory_current, count);
  EXPECT_EQ(common_strbuf, buffer);
  common_free(held, 10);
}

// constinit guarantees that both values are in place before any dynamic initialisation runs, so
// the copy below cannot read them too early.
constinit int start_number = 7;
constinit const char* start_text = "start";
/// Copied during static initialisation, as an owner's reset copies its globals.
const common_start_values<start_number, start_text> start_values;

TEST(CommonStartValues, RestoreAssignsTheValuesHeldAtStartUp) {
  start_number = 1;
  start_text = "later";
  start_values.restore();
  EXPECT_EQ(start_number, 7);
  EXPECT_STREQ(start_text, "start");
}

}  // namespace
