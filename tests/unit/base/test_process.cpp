// test_process.cpp: running outside tools without a shell.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "base/common.h"
#include "base/process.h"
#include "testutil.h"

namespace {

/// A scratch directory holding small tools written as scripts.
class ProcessTest : public ::testing::Test {
 protected:
  // The returned path starts with the scratch directory, so it holds a slash and process_run can
  // start it without any PATH lookup. A second call with the same name replaces the script, which
  // the loops below rely on.
  std::string tool(const std::string& name, const std::string& body) {
    std::string path = dir_.path() + "/" + name;
    testutil::write_script(path, body);
    return path;
  }
  /// Prints each argument in brackets on a line of its own.
  std::string echo_tool() {
    // The quoted "$@" keeps each argument whole, and the brackets make its edges visible: an empty
    // argument prints as "[]", and "two words" prints as one line instead of two.
    return tool("echo-args", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
  }

  // The scratch directory is also the current directory during a test: files written under a bare
  // name such as "plain" are found again under dir_.path().
  testutil::ScratchDir dir_;
};

TEST_F(ProcessTest, ArgumentsReachTheToolUnchanged) {
  std::string prog = echo_tool();
  // A shell would change each of these: split at the blank, strip quotes, run the text after ";"
  // or inside "$(...)", expand "*", drop the empty word or redirect at ">".
  const std::vector<std::string> args = {
      "two words", "it's", "\"quoted\"", "a;touch pwned", "$(touch pwned2)",
      "*",         "",     "x > y",      "!(a U b)",
  };
  // argv only borrows the characters of prog and args, so both must stay alive and unmodified
  // until process_run returns. The null pointer pushed last marks the end of the list.
  std::vector<const char*> argv = {prog.c_str()};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  process_result r = process_run(argv.data(), "out.txt");
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.status, 0);
  std::string expected;
  for (const std::string& a : args) expected += "[" + a + "]\n";
  EXPECT_EQ(testutil::read_file("out.txt"), expected);
  EXPECT_EQ(testutil::read_file("pwned"), "");
  EXPECT_EQ(testutil::read_file("pwned2"), "");
}

TEST_F(ProcessTest, OutputFileIsTruncatedWithMode0644) {
  std::string prog = tool("hello", "echo hi\n");
  // The old text is 28 bytes and the tool writes 3, so without truncation the tail of the old text
  // would follow "hi".
  testutil::write_file("out.txt", "a much longer stale content\n");
  const char* argv[] = {prog.c_str(), nullptr};
  mode_t old_mask = umask(0);
  process_result r = process_run(argv, "out.txt");
  umask(old_mask);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(testutil::read_file("out.txt"), "hi\n");

  // The mode given when opening a file counts only when the file is created, so the existing one
  // has to go first.
  ASSERT_EQ(unlink("out.txt"), 0);
  // With an empty mask the file shows exactly the mode that was asked for. Under the common mask
  // 022 a request for 0666 would also end up as 0644 and go unnoticed.
  old_mask = umask(0);
  process_run(argv, "out.txt");
  umask(old_mask);
  struct stat st;
  ASSERT_EQ(stat("out.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(ProcessTest, WithoutRedirectionOutputFollowsOurBufferedOutput) {
  std::string prog = tool("hello", "echo tool\n");
  const char* argv[] = {prog.c_str(), nullptr};
  // The capture redirects the file descriptor itself, so it collects the tool's output along with
  // ours.
  testing::internal::CaptureStdout();
  // Unless process_run flushes stdout before starting the tool, "tool" would land in the capture
  // ahead of this text.
  printf("before ");  // still buffered when the tool starts
  process_result r = process_run(argv, nullptr);
  printf("after\n");
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(r.started);
  EXPECT_EQ(out, "before tool\nafter\n");
}

TEST_F(ProcessTest, ExitStatusIsReported) {
  struct Case {
    const char* body;
    int status;
  };
  // 255 is the largest exit status a process can report. A tool ended by a signal yields 128 plus
  // the signal number, so signal 9 gives 137; it still counts as started.
  const Case cases[] = {
      {"exit 0\n", 0}, {"exit 3\n", 3}, {"exit 255\n", 255}, {"kill -9 $$\n", 128 + 9}};
  for (const Case& c : cases) {
    std::string prog = tool("status", c.body);
    const char* argv[] = {prog.c_str(), nullptr};
    process_result r = process_run(argv, nullptr);
    EXPECT_TRUE(r.started) << c.body;
    EXPECT_EQ(r.status, c.status) << c.body;
    EXPECT_EQ(process_succeeded(r), c.status == 0) << c.body;
  }
}

TEST_F(ProcessTest, ToolThatCannotStart) {
  // The content is a valid script, so only the missing execute permission can keep it from
  // starting.
  testutil::write_file("plain", "#!/bin/sh\necho hi\n");
  chmod("plain", 0644);
  mkdir("adir", 0755);
  const std::string missing = dir_.path() + "/no-such-tool";
  const std::string plain = dir_.path() + "/plain";
  const std::string adir = dir_.path() + "/adir";
  for (const std::string& path : {missing, plain, adir}) {
    const char* argv[] = {path.c_str(), nullptr};
    process_result r = process_run(argv, nullptr);
    EXPECT_FALSE(r.started) << path;
    // -1 lies outside the exit statuses 0 to 255, so a tool that never ran cannot be mistaken for
    // one that failed.
    EXPECT_EQ(r.status, -1) << path;
    EXPECT_NE(r.error, 0) << path;
    EXPECT_FALSE(process_succeeded(r)) << path;
  }
  // A bare name is not looked up on PATH.
  const char* argv[] = {"sh", "-c", "exit 0", nullptr};
  EXPECT_FALSE(process_run(argv, nullptr).started);
}

TEST_F(ProcessTest, OutputFileThatDoesNotOpenIsFatal) {
  std::string prog = tool("marker", "touch ran\n");
  const char* argv[] = {prog.c_str(), nullptr};
  mkdir("adir", 0755);
  for (const char* out : {"no-such-dir/out.txt", "adir"}) {
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program; the
    // pattern is matched against the child's standard error.
    EXPECT_EXIT(process_run(argv, out), testing::ExitedWithCode(1),
                std::string("^error: cannot open file ") + out + "\n$")
        << out;
    // The tool would have created "ran", so its absence shows that the output file is opened
    // before the tool gets to run.
    EXPECT_EQ(access("ran", F_OK), -1) << out;
  }
}

TEST_F(ProcessTest, OutputFileInAnUnwritableDirectoryIsFatal) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any directory";
  std::string prog = tool("marker", "touch ran\n");
  const char* argv[] = {prog.c_str(), nullptr};
  mkdir("locked", 0555);
  EXPECT_EXIT(process_run(argv, "locked/out.txt"), testing::ExitedWithCode(1),
              "^error: cannot open file locked/out.txt\n$");
  chmod("locked", 0755);
}

/// Runs `body` with standard output sent to the file "stdout.txt".
template <class F>
void with_stdout_to_file(F body) {
  fflush(stdout);
  // Stdout is never put back, so this helper belongs inside a child process that is about to end,
  // as under EXPECT_EXIT. Mode "w" empties the file for each new case.
  if (!freopen("stdout.txt", "w", stdout)) abort();
  body();
}

TEST_F(ProcessTest, ToolsRunOutOfTheTimeLimitAsTheRunDoes) {
  // A tool that spins, one that sleeps (no CPU time, so only the wait can
  // end it) and one stopped by its own CPU limit all end the run with the
  // limit's texts.
  const char* bodies[] = {"while :; do :; done\n", "exec sleep 30\n", "kill -XCPU $$\n"};
  for (const char* body : bodies) {
    std::string prog = tool("busy", body);
    const char* argv[] = {prog.c_str(), nullptr};
    // A file left by the previous case would otherwise satisfy the last check of this one.
    unlink("result.c");
    const long start = time(nullptr);
    EXPECT_EXIT(
        {
          with_stdout_to_file([&] {
            printf("working ");
            timeout_msecs(300);
            process_run(argv, nullptr);
            printf("the run went on");
          });
        },
        testing::ExitedWithCode(1), "")
        << body;
    // Waiting for "sleep 30" to finish by itself would break this bound, while a run cut off after
    // 300 ms stays far below it.
    EXPECT_LT(time(nullptr) - start, 10) << body;
    EXPECT_EQ(testutil::read_file("stdout.txt"), "working time out ") << body;
    EXPECT_EQ(testutil::read_file("result.c"), "   time out \n") << body;
  }
}

TEST_F(ProcessTest, ToolGetsTheRestOfTheLimitAsItsCpuLimit) {
  std::string prog = tool("limit", "ulimit -t\n");
  const char* argv[] = {prog.c_str(), nullptr};
  process_result r = process_run(argv, "unlimited.txt");
  EXPECT_TRUE(process_succeeded(r));
  EXPECT_EQ(testutil::read_file("unlimited.txt"), "unlimited\n");

  // 2500 ms becomes 3 seconds. The few milliseconds that pass before the tool starts do not
  // matter, since anything above 2000 still rounds up to 3.
  timeout_msecs(2500);  // whole seconds, rounded up
  r = process_run(argv, "limited.txt");
  // Zero switches the limit off, after which the remaining time reads -1. Left on, it would go on
  // counting during later tests in this process.
  timeout_msecs(0);
  EXPECT_TRUE(process_succeeded(r));
  EXPECT_EQ(testutil::read_file("limited.txt"), "3\n");
  EXPECT_EQ(common_timeout_remaining_msecs(), -1);
}

TEST_F(ProcessTest, ToolWithinTheLimitEndsAsUsual) {
  std::string prog = tool("quick", "echo done\nexit 4\n");
  const char* argv[] = {prog.c_str(), nullptr};
  timeout_msecs(5000);
  process_result r = process_run(argv, "out.txt");
  // This must be read before the limit is cleared, because afterwards it would be -1.
  const long left = common_timeout_remaining_msecs();
  timeout_msecs(0);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(testutil::read_file("out.txt"), "done\n");
  EXPECT_GT(left, 0);  // and what the tool used is not taken from it
  EXPECT_GE(left, 4000);
}

// An empty handler is needed: an ignored signal would not interrupt the wait, and the default
// action of SIGALRM would end the process.
void ignore_alarm(int) {}

TEST_F(ProcessTest, WaitSurvivesInterruptingSignals) {
  // A handler without SA_RESTART makes every tick interrupt the wait.
  struct sigaction sa = {}, old_sa;
  sa.sa_handler = ignore_alarm;
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &sa, &old_sa), 0);
  // A tick every 2000 microseconds gives roughly 100 interruptions during the tool's 0.2 seconds.
  struct itimerval tick = {{0, 2000}, {0, 2000}}, off = {}, old_timer;
  setitimer(ITIMER_REAL, &tick, &old_timer);

  std::string prog = tool("slow", "sleep 0.2\nexit 7\n");
  const char* argv[] = {prog.c_str(), nullptr};
  process_result r = process_run(argv, nullptr);

  // The timer stops before the old handler returns, since a late tick could then meet the default
  // action. The old timer is restored last, once its handler is in place.
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old_sa, nullptr);
  setitimer(ITIMER_REAL, &old_timer, nullptr);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.status, 7);
}

TEST(ProcessCommandText, JoinsWordsAndShowsRedirection) {
  const char* argv[] = {"./Jakstab/jakstab", "-m", "my file.exe", nullptr};
  // Words are joined by single blanks without quoting, so the text is for reading; "my file.exe"
  // could not be split back into the same arguments.
  EXPECT_EQ(process_command_text(argv, nullptr), "./Jakstab/jakstab -m my file.exe");
  EXPECT_EQ(process_command_text(argv, "a.states"), "./Jakstab/jakstab -m my file.exe > a.states");
}

TEST_F(ProcessTest, UnlinkIgnoresMissingFiles) {
  testutil::write_file("tmp.ba", "stale");
  EXPECT_TRUE(process_unlink("tmp.ba"));
  EXPECT_EQ(access("tmp.ba", F_OK), -1);
  EXPECT_TRUE(process_unlink("tmp.ba"));  // already gone
  mkdir("full", 0755);
  testutil::write_file("full/x", "x");
  EXPECT_FALSE(process_unlink("full"));  // a directory is not a working file
  EXPECT_EQ(access("full/x", F_OK), 0);
}

}  // namespace
