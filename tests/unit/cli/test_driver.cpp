// The command line: option groups, values and their quirks, the usage text.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "boolprog/bporder.h"
#include "cli/driver.h"
#include "core/cycle.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/reorder.h"
#include "core/variables.h"

namespace {

// Ties the label used in expected strings to the address of the live global, so one table serves
// to snapshot, compare and overwrite the settings.
struct IntSetting {
  const char* name;
  int* value;
};

// The row order is the word order of changed_settings(), so expected strings must follow it: "-l3"
// is written "CTPL=1 binary=1", not the reverse. The defaults vectors are matched to the rows by
// index.
const IntSetting kIntSettings[] = {
    {"stats", &mc_stats},
    {"poststar", &mc_poststar},
    {"demand", &mc_demand},
    {"elimstuff", &mc_elimstuff},
    {"ctl_read_from_file", &mc_ctl_read_from_file},
    {"print_cudd", &mc_print_cudd},
    {"verbose", &mc_verbose},
    {"trace", &mc_trace},
    {"bp", &mc_bp},
    {"reach", &mc_reach},
    {"sepvar", &mc_sepvar},
    {"elimdead", &mc_elimdead},
    {"globals", &mc_globals},
    {"stop_after_post", &mc_stop_after_post},
    {"queue", &mc_queue},
    {"encoding", &mc_encoding},
    {"use_ba", &mc_use_ba},
    {"CTL", &mc_logic_lang_CTL},
    {"emptiness", &mc_check_emptiness},
    {"CTPL", &mc_CTPL},
    {"binary", &mc_check_binary},
    {"depth", &mc_depth},
    {"strategy", &mc_strategy},
    {"abstraction", &mc_abstraction},
    {"API", &mc_API_Usage},
    {"LTPL", &mc_LTPL},
    {"LTPL2LTL", &mc_LTPL2LTL},
    {"output", &mc_Output_PDS},
    {"android", &mc_android},
    {"taint", &mc_taint_android},
    {"debug", &isdebug},
};

/// The settings that differ from their defaults, as "name=value" words.
std::string changed_settings(const std::vector<int>& defaults) {
  std::string out;
  // Puts one space between words and none in front, so an empty result means that nothing differs.
  auto add = [&out](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
  // `defaults` needs one entry per table row, in table order; the length is not checked here.
  for (size_t i = 0; i < std::size(kIntSettings); i++)
    if (*kIntSettings[i].value != defaults[i])
      add(std::string(kIntSettings[i].name) + "=" + std::to_string(*kIntSettings[i].value));
  // From here on the comparison is with fixed values, not with `defaults`: zero, or a method that
  // differs from the one read_command_line() installs. An installed method or a null pointer adds
  // no word.
  if (mc_autoreorder) add("autoreorder=" + std::to_string(mc_autoreorder));
  if (mc_reorderproc == reorder_lgvarbitcopy) add("order=lgvarbitcopy");
  if (mc_reorderproc == bp_reorder_dep) add("order=dep");
  if (mc_cyclemethod == compute_closure) add("cycle=closure");
  if (mc_cyclemethod == el_method) add("cycle=el");
  if (mc_cyclemethod == xb_decomp) add("cycle=xb");
  if (mc_edgemethod == find_summary) add("edge=summary");
  // Reports just the head of the list, which is enough for one define: "-Dn=4" followed by "-Dn=5"
  // reads "define:n=5".
  if (constlist)
    add(std::string("define:") + name_globals_array[constlist->name] + "=" +
        std::to_string(constlist->value));
  return out;
}

/// Reads the command line `args` in a child process, as the driver does after
/// start-up, and tells what it set: the changed settings and file names, or
/// "usage" or the fatal error's text when it ended the run.
std::string read_command_line(std::vector<std::string> args) {
  // Parsing writes globals and may end the process, so it runs in a child. One pipe brings back
  // the result, the other whatever went to stderr.
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) || pipe(err_pipe)) abort();
  // Text still buffered at the fork would be copied into the child and printed a second time if
  // the child leaves through exit().
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(err_pipe[1], STDERR_FILENO);
    // The snapshot in `defaults` must be taken after these resets and before parsing, or the
    // comparison would miss or invent changes.
    common_reset();
    mcheck_reset();
    variables_reset();
    std::vector<int> defaults;
    for (const IntSetting& s : kIntSettings) defaults.push_back(*s.value);
    name_global_empty();
    // The resets leave these three pointers null, so the start-up methods are installed by hand.
    // Options that select them again, as in "-cOD", therefore report nothing.
    mc_reorderproc = reorder_lgbitvarcopy;
    mc_cyclemethod = owcty_method;
    mc_edgemethod = find_direct;
    std::vector<char*> argv;
    std::string prog = "/some/dir/stacksat";
    argv.push_back(prog.data());
    // The pointers lead into the by-value copy of `args`, which is writable and outlives the call.
    // The closing null is not counted in argc: two arguments give 3.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    mc_arguments files = mc_read_options(static_cast<int>(args.size()) + 1, argv.data());
    std::string result = changed_settings(defaults);
    if (files.src) result += std::string(result.empty() ? "" : " ") + "src=" + files.src;
    if (files.formfile) result += std::string(" formfile=") + files.formfile;
    // _exit() skips the exit handlers and stdio buffers inherited from the test process, so the
    // result has to go out through a plain write().
    if (write(out_pipe[1], result.data(), result.size()) < 0) _exit(3);
    _exit(0);
  }
  // While the parent holds a write end, read() cannot report end of file and drain() would wait
  // forever.
  close(out_pipe[1]);
  close(err_pipe[1]);
  auto drain = [](int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(fd);
    return text;
  };
  std::string out = drain(out_pipe[0]);
  std::string err = drain(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Success is tested first, so stderr output of a run that ended with status 0 is ignored.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return out;
  if (err.rfind("\nstacksat -- model checker for pushdown systems\n", 0) == 0) return "usage";
  // Cuts the last character, the newline that ends the message, so that expected texts can be
  // written without it.
  if (err.rfind("error: ", 0) == 0) return err.substr(0, err.size() - 1);
  // This is the raw wait status, not the exit code: on Linux the child's _exit(3) shows up as
  // "status 768". Death by a signal lands here too.
  return "status " + std::to_string(status) + ": " + err;
}

// `settings` is the complete string expected back, so a setting changed by accident fails the case
// as well.
struct Case {
  std::vector<std::string> args;
  const char* settings;
};

TEST(DriverOptions, EachCommandLineGivesItsSettings) {
  // Some values are not the digit typed. "-r2" expects reach=3, the digit plus one, and "-r" alone
  // gives 1. Depth digits add up across options: "--depth1" then "--depth2" gives 12. A bare "-s"
  // after "-s4" returns to the defaults.
  const Case cases[] = {
      {{"m.pds", "f"}, "src=m.pds formfile=f"},
      {{"-pBa", "m.pds", "f"}, "poststar=0 autoreorder=1 src=m.pds formfile=f"},
      {{"-aa"}, "autoreorder=2"},
      {{"-pE", "-pFD"}, ""},
      {{"-pE"}, "demand=0"},
      {{"-cCNS"}, "elimstuff=0 cycle=closure edge=summary"},
      {{"-cXNT", "-cE"}, "cycle=el"},
      {{"-cOD"}, ""},
      {{"-c", "-p"}, ""},
      {{"-s3t"}, "print_cudd=1 verbose=1 trace=1"},
      {{"-s0"}, "stats=0"},
      {{"-s1"}, ""},
      {{"-s2"}, "print_cudd=1"},
      {{"-s4"}, "print_cudd=1 verbose=2"},
      {{"-s4", "-s"}, ""},
      {{"-t"}, "trace=1"},
      {{"-tt"}, "trace=2"},
      {{"-tN"}, "trace=2"},
      {{"-tX"}, "trace=3"},
      {{"-tt", "-tP"}, "trace=1"},
      {{"-tS"}, "trace=1 stop_after_post=1"},
      {{"-r"}, "reach=1"},
      {{"-r0"}, "reach=1"},
      {{"-r2"}, "reach=3"},
      {{"-r9"}, "reach=10"},
      {{"-l"}, ""},
      {{"-l0"}, ""},
      {{"-l1"}, "CTL=1"},
      {{"-l2"}, "emptiness=1"},
      {{"-l3"}, "CTPL=1 binary=1"},
      {{"-l4"}, "LTPL=1"},
      {{"-l5"}, "binary=1 LTPL=1"},
      {{"-l6"}, "CTL=1 CTPL=1 API=1 android=1"},
      {{"-l7"}, "API=1 LTPL=1 android=1"},
      {{"-l8"}, "taint=1"},
      {{"-I1", "-I0"}, "strategy=1"},
      {{"-I2"}, "strategy=2"},
      {{"-I"}, ""},
      {{"-m"}, ""},
      {{"-m1"}, "order=lgvarbitcopy"},
      {{"-m0"}, ""},
      {{"-b"}, "bp=1 sepvar=2 order=dep"},
      {{"-b", "-m2"}, "bp=1 sepvar=2 order=dep"},
      {{"-b", "-m1"}, "bp=1 sepvar=2 order=lgvarbitcopy"},
      {{"-bv0e1"}, "bp=1 encoding=1 order=dep"},
      {{"-v3"}, "sepvar=3"},
      {{"-v"}, ""},
      {{"-e"}, ""},
      {{"-q1"}, "queue=1"},
      {{"-q2"}, "queue=2"},
      {{"-q"}, ""},
      {{"-o"}, "elimdead=2 globals=1 output=1"},
      {{"-o1"}, "globals=1 output=1"},
      {{"-o2"}, "elimdead=2 output=1"},
      {{"-o0"}, "output=1"},
      {{"-f"}, "ctl_read_from_file=2 use_ba=1"},
      {{"-g"}, "CTPL=1 API=1"},
      {{"-d", "-n", "-A"}, "abstraction=1 LTPL2LTL=1 debug=1"},
      {{"-"}, ""},
      {{"--depth12"}, "depth=12"},
      {{"--depth1", "--depth2"}, "depth=12"},
      {{"--depth"}, ""},
      {{"-a-depth3"}, "depth=3 autoreorder=1"},
      {{"-a--depth3"}, "usage"},
      {{"-Dx=5"}, "define:x=5"},
      {{"-Dx=5abc"}, "define:x=5"},
      {{"-Dn=4", "-Dn=5"}, "define:n=5"},
      {{"-aDx=1a"}, "autoreorder=1 define:x=1"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(read_command_line(c.args), c.settings) << "command line: " << line;
  }
}

TEST(DriverOptions, BadCommandLinesPrintTheUsageText) {
  // Whether "-m" accepts a digit depends on "-b": "-m2" fails alone but passes after "-b" in the
  // table above, while "-m0" is the other way round.
  const std::vector<std::string> bad[] = {
      {"-x"},  {"-1"},     {"- "},      {"-l9"},       {"-lx"},     {"-m2"},
      {"-m3"}, {"-b", "-m0"}, {"-I3"},  {"-I9"},       {"-cZ"},     {"-cCZ"},
      {"-pX"}, {"--deep"}, {"--depth1x"}, {"--depth99999999999"}, {"-q5"}, {"-qx"},
      {"-v4"}, {"-v9"},    {"-tZ"},
  };
  for (const std::vector<std::string>& args : bad)
    EXPECT_EQ(read_command_line(args), "usage") << "option: " << args[0];
}

TEST(DriverOptions, AThirdFileNameIsFatal) {
  EXPECT_EQ(read_command_line({"a", "b", "c"}),
            "error: more than two filenames on the command line");
  // Arguments are taken from left to right, so the bad "-x" ends the run before "c" can count as a
  // third name.
  EXPECT_EQ(read_command_line({"a", "-s0", "b", "-x", "c"}), "usage");
  EXPECT_EQ(read_command_line({"-Dx"}), "error: '=' expected in define");
}

TEST(DriverOptions, ResetsPutEverySettingBackToItsStartUpValue) {
  // This test changes the globals of the test process itself, without a child, so the second round
  // of resets also cleans up for later tests.
  common_reset();
  mcheck_reset();
  variables_reset();
  name_global_empty();
  std::vector<int> defaults;
  for (const IntSetting& s : kIntSettings) defaults.push_back(*s.value);
  // Statistics on, post*, demand-driven, the flip elimination, the formula
  // not read from a file yet; everything else off.
  for (size_t i = 0; i < std::size(kIntSettings); i++) {
    const std::string name = kIntSettings[i].name;
    // Checks absolute values, because changed_settings() compares with a snapshot and would not
    // notice a wrong default.
    const bool on = name == "stats" || name == "poststar" || name == "demand" ||
                    name == "elimstuff" || name == "ctl_read_from_file";
    EXPECT_EQ(defaults[i], on ? 1 : 0) << name;
  }
  // Moves every setting off its default, stats from 1 to 6 for instance, so one that the resets
  // forget appears by name in the final comparison.
  for (const IntSetting& s : kIntSettings) *s.value += 5;
  char scratch[] = "scratch";
  mc_autoreorder = 2;
  mc_inverse = 1;
  mc_reorderproc = reorder_lgvarbitcopy;
  mc_cyclemethod = xb_decomp;
  mc_edgemethod = find_summary;
  mctime_read = mctime_post = mctime_pre2 = mctime_pre3 = mctime_head = mctime_total = 1.5f;
  mc_sstate = name_create("__s__");
  product_buffer = bp_trace_fileprefix = scratch;  // the driver's: forgotten, not freed
  // The text starts at the option letter, without the dash, and sits in a writable array.
  char define[] = "Dx=1";
  define_value(define);
  common_reset();
  mcheck_reset();
  variables_reset();
  EXPECT_EQ(changed_settings(defaults), "");
  EXPECT_EQ(mc_autoreorder, 0);
  EXPECT_EQ(mc_inverse, 0);
  // Null has to be checked separately, since changed_settings() stays silent for some non-null
  // methods too.
  EXPECT_EQ(mc_reorderproc, nullptr);
  EXPECT_EQ(mc_cyclemethod, nullptr);
  EXPECT_EQ(mc_edgemethod, nullptr);
  for (float t : {mctime_read, mctime_post, mctime_pre2, mctime_pre3, mctime_head, mctime_total})
    EXPECT_EQ(t, 0.0f);
  EXPECT_EQ(mc_sstate, 0);
  EXPECT_EQ(product_buffer, nullptr);
  EXPECT_EQ(bp_trace_fileprefix, nullptr);
  EXPECT_EQ(constlist, nullptr);
}

TEST(DriverUsage, NamesTheProgramByItsLastPathComponent) {
  // usage() ends the process, so EXPECT_EXIT runs it in a child and matches the pattern against
  // stderr. The brackets are escaped because the pattern is a regular expression.
  EXPECT_EXIT(usage("/usr/local/bin/stacksat"), testing::ExitedWithCode(1),
              "^\nstacksat -- model checker for pushdown systems\n\nUsage: stacksat \\[options\\]");
  // A name without a slash is kept whole.
  EXPECT_EXIT(usage("mc"), testing::ExitedWithCode(1), "Usage: mc \\[options\\]");
}

}  // namespace
