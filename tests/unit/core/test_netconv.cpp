// test_netconv.cpp: the program's own directory, the SPIN launcher and the
// tool check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/common.h"
#include "core/mcheck.h"
#include "core/netconv.h"
#include "testutil.h"

namespace {

/// A scratch directory in which tools can be placed, with PATH and SPINDIR
/// restored afterwards, and the run directory and settings as at start-up.
class NetconvTest : public ::testing::Test {
 protected:
  // Resetting on both sides keeps the global run directory and verbosity of one test from reaching
  // another, whichever order they run in.
  void SetUp() override {
    nc_reset();
    mcheck_reset();
  }
  void TearDown() override {
    nc_reset();
    mcheck_reset();
  }
  /// Makes nc_rundir a counted copy of `dir` (null: none), as start-up does.
  static void set_rundir(const char* dir) {
    nc_reset();
    // nc_reset releases what nc_rundir points to, so the tests' local arrays cannot be installed
    // directly; they have to be copied.
    if (dir) nc_rundir = common_strdup(dir);
  }
  std::string in_dir(const std::string& rel) const { return dir_.path() + "/" + rel; }
  // This creates a single level, so a parent has to be made before its child.
  void make_dir(const std::string& rel) { mkdir(in_dir(rel).c_str(), 0755); }
  /// A script `rel` (directories created as needed) with the given body.
  void make_tool(const std::string& rel, const std::string& body = "exit 0\n", mode_t mode = 0755) {
    testutil::write_script(in_dir(rel), body, mode);
  }
  std::string get_path(const std::string& argv0) {
    char* dir = nc_get_path(argv0.c_str());
    std::string s = dir;
    // The directory belongs to the caller. The size must include the terminator, or memory_current
    // would no longer balance.
    common_free(dir, strlen(dir) + 1);
    return s;
  }

  testutil::ScratchDir dir_;
  testutil::EnvGuard path_{"PATH"};
  testutil::EnvGuard spindir_{"SPINDIR"};
};

TEST_F(NetconvTest, GetPathFromTheProgramsOwnPath) {
  make_tool("bin/x");
  make_tool("x");
  // Without PATH the answers can come from argv0 alone.
  unsetenv("PATH");
  struct Case {
    std::string argv0, dir;
  };
  // The last component goes together with all slashes before it, so "./bin///x" gives "./bin",
  // while doubled slashes at the front stay.
  const Case cases[] = {
      {in_dir("bin/x"), in_dir("bin")},
      {"bin/x", "bin"},
      {"bin//x", "bin"},
      {"./bin///x", "./bin"},
      {"./x", "."},
      {"x", "."},  // an executable without any '/'
      {"/bin/sh", "/bin"},
      {"//bin/sh", "//bin"},
  };
  for (const Case& c : cases) EXPECT_EQ(get_path(c.argv0), c.dir) << c.argv0;
}

TEST_F(NetconvTest, ResetReleasesTheRunDirectory) {
  const long before = memory_current;
  nc_rundir = nc_get_path("/bin/sh");
  // The copy must be visible in the count, otherwise the equality after the reset would prove
  // nothing.
  EXPECT_NE(memory_current, before);
  nc_reset();
  EXPECT_EQ(nc_rundir, nullptr);
  EXPECT_EQ(memory_current, before);
  nc_reset();  // nothing left to release
  EXPECT_EQ(memory_current, before);
}

TEST_F(NetconvTest, GetPathSearchesPathInOrder) {
  make_tool("a/x");
  make_tool("b/x");
  make_tool("b/y");
  make_dir("d");
  make_dir("d/y");                     // a directory named y does not count
  make_tool("e/y", "exit 0\n", 0644);  // nor does a file without execute bit
  // Relative to the root, the scratch tree can stand for the empty element.
  const std::string rooted = in_dir("b/y").substr(1);
  // The same relative path now also exists below c. With both c and the empty element in PATH,
  // either would match, so the result shows which one was searched first.
  make_tool("c/" + rooted);

  struct Case {
    std::string path, argv0, dir;
  };
  const Case cases[] = {
      {in_dir("a") + ":" + in_dir("b"), "x", in_dir("a")},
      {in_dir("b") + ":" + in_dir("a"), "x", in_dir("b")},
      {in_dir("a") + ":" + in_dir("b"), "y", in_dir("b")},
      {in_dir("d") + ":" + in_dir("e") + ":" + in_dir("b"), "y", in_dir("b")},
      {in_dir("a") + ":" + in_dir("b"), "nowhere", "."},
      // The empty element stands for the root and is searched in its place.
      {"/none1::/none2", rooted, ""},
      {"/none1::" + in_dir("b"), "y", in_dir("b")},
      {"/none1::" + in_dir("c"), rooted, ""},
      {in_dir("c") + "::/none2", rooted, in_dir("c")},
      // A ':' at the very end adds no element.
      {"/none1:", rooted, "."},
      {"", rooted, "."},
      {":" + in_dir("b"), rooted, ""},
  };
  for (const Case& c : cases) {
    setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(get_path(c.argv0), c.dir) << "PATH=" << c.path << " argv0=" << c.argv0;
  }
  unsetenv("PATH");
  EXPECT_EQ(get_path("y"), ".");
}

TEST_F(NetconvTest, SpinSearchOrder) {
  const std::string fake = "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\necho \"$0\"\n";
  make_tool("spindir/spin", fake);
  make_tool("rundir/spin", fake);
  make_tool("path1/spin", fake);
  make_dir("nospin");
  make_dir("dirspin");
  make_dir("dirspin/spin");  // a directory named spin does not count
  char rundir[4096];
  snprintf(rundir, sizeof rundir, "%s", in_dir("rundir").c_str());
  char norundir[4096];
  snprintf(norundir, sizeof norundir, "%s", in_dir("nospin").c_str());

  struct Case {
    std::optional<std::string> spindir;
    char* rundir;
    std::string path;
    std::string winner;
  };
  // The order is SPINDIR, then the run directory, then PATH. Each case takes away or spoils a
  // nearer candidate: a SPINDIR that is set but holds no usable spin falls through just like an
  // unset one.
  const Case cases[] = {
      {in_dir("spindir"), rundir, in_dir("path1"), "spindir"},
      {in_dir("nospin"), rundir, in_dir("path1"), "rundir"},
      {in_dir("dirspin"), rundir, in_dir("path1"), "rundir"},
      {std::nullopt, rundir, in_dir("path1"), "rundir"},
      {in_dir("nospin"), norundir, in_dir("dirspin") + ":" + in_dir("path1"), "path1"},
      {std::nullopt, nullptr, in_dir("nospin") + ":" + in_dir("path1"), "path1"},
  };
  for (const Case& c : cases) {
    if (c.spindir)
      setenv("SPINDIR", c.spindir->c_str(), 1);
    else
      unsetenv("SPINDIR");
    set_rundir(c.rundir);
    setenv("PATH", c.path.c_str(), 1);
    process_result r = nc_run_spin("propa U propb", "tmp.ba");
    // The test has to stop here if nothing started, since tmp.ba could still hold the output of
    // the previous case.
    ASSERT_TRUE(r.started) << c.winner;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(testutil::read_file("tmp.ba"),
              "[-f]\n[!(propa U propb)]\n" + in_dir(c.winner) + "/spin\n")
        << c.winner;
  }
}

TEST_F(NetconvTest, SpinGetsTheFormulaAsOneArgumentAndIsShownAsShellText) {
  make_tool("bin/spin", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
  setenv("SPINDIR", in_dir("bin").c_str(), 1);
  // Spaces, parentheses, && , ; and quotes would all mean something to a shell; they must reach
  // spin unchanged within a single argument.
  const char* formula = "(propa && <>(propb)) ; 'x'";

  mc_verbose = 1;
  testing::internal::CaptureStdout();
  process_result r = nc_run_spin(formula, "tmp.ba");
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(r.started);
  // The formula is negated as a whole, so the added parentheses are needed to keep the "!" from
  // binding to its first operand alone.
  EXPECT_EQ(out, "executing " + in_dir("bin") + "/spin -f '!(" + formula + ")' > tmp.ba\n");
  EXPECT_EQ(testutil::read_file("tmp.ba"), std::string("[-f]\n[!(") + formula + ")]\n");

  mc_verbose = 0;
  testing::internal::CaptureStdout();
  nc_run_spin("propa", "tmp.ba");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // This output is shorter than the previous one, so the file must be truncated on opening, or the
  // tail of the old text would remain.
  EXPECT_EQ(testutil::read_file("tmp.ba"), "[-f]\n[!(propa)]\n");
}

TEST_F(NetconvTest, SpinExitStatusIsReturned) {
  make_tool("bin/spin", "echo 'tl_spin: syntax error'\nexit 1\n");
  setenv("SPINDIR", in_dir("bin").c_str(), 1);
  process_result r = nc_run_spin("X propa", "tmp.ba");
  // A program that ran and failed still counts as started. Its status and the message it wrote to
  // the output file are left for the caller to examine.
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(testutil::read_file("tmp.ba"), "tl_spin: syntax error\n");
}

TEST_F(NetconvTest, MissingSpinIsReportedAndNotFatal) {
  make_dir("nospin");
  make_dir("dirspin");
  make_dir("dirspin/spin");
  // Each place searched offers a different near miss: an empty directory, a directory called spin,
  // and a plain file without execute permission.
  make_tool("plain/spin", "exit 0\n", 0644);
  char rundir[4096];
  snprintf(rundir, sizeof rundir, "%s", in_dir("dirspin").c_str());
  setenv("SPINDIR", in_dir("nospin").c_str(), 1);
  set_rundir(rundir);
  setenv("PATH", (in_dir("nospin") + ":" + in_dir("dirspin") + ":" + in_dir("plain")).c_str(), 1);

  mc_verbose = 1;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  process_result r = nc_run_spin("propa", "tmp.ba");
  std::string err = testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(r.started);
  EXPECT_EQ(err, "error: did not find spin executable\n");
  // Even with verbosity on, no "executing" line appears, so the search comes before the echo. The
  // output file is not created either.
  EXPECT_EQ(out, "");
  EXPECT_EQ(access("tmp.ba", F_OK), -1);
}

TEST_F(NetconvTest, CheckExeLooksOnlyAtPath) {
  make_tool("bin/jakstab");
  make_tool("own/idal");
  make_dir("dirs");
  make_dir("dirs/idal");
  setenv("PATH", ("/none:" + in_dir("bin")).c_str(), 1);
  nc_check_exe("jakstab");  // returns

  char rundir[4096];
  snprintf(rundir, sizeof rundir, "%s", in_dir("own").c_str());
  set_rundir(rundir);
  setenv("SPINDIR", in_dir("own").c_str(), 1);
  // An executable idal does exist in the directory that both SPINDIR and the run directory name,
  // yet the check must not find it. In PATH there is just a directory of that name.
  setenv("PATH", (in_dir("dirs") + ":" + in_dir("bin") + ":").c_str(), 1);
  // A missing tool ends the program here, in contrast to nc_run_spin, which reports it and
  // returns.
  EXPECT_EXIT(nc_check_exe("idal"), testing::ExitedWithCode(1),
              "^error: did not find idal executable\n\n$");
  // The tool found at the start is now missing, as an unset PATH leaves nothing to search.
  unsetenv("PATH");
  EXPECT_EXIT(nc_check_exe("jakstab"), testing::ExitedWithCode(1),
              "^error: did not find jakstab executable\n\n$");
}

}  // namespace
