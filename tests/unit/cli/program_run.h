// program_run.h: the whole program run in a child process, as the cli tests
// drive it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/driver.h"
#include "core/cycle.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/reorder.h"
#include "testutil.h"

namespace testutil {

/// What a run of the program printed and how it ended.
struct ProgramRun {
  std::string out, err;
  int status = -1;  ///< the exit status, or 128 + the signal that ended it
};

/// Runs the program on `args` (without the program name) in a child process,
/// in the working directory, from the start-up state the driver sets up.
/// Standard output and error go to files ("run.out", "run.err"), so neither
/// can fill a pipe.
inline ProgramRun run_program(const std::vector<std::string>& args) {
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("run.out", "w", stdout) || !freopen("run.err", "w", stderr)) _exit(99);
    name_global_empty();
    mc_reorderproc = reorder_lgbitvarcopy;
    mc_cyclemethod = owcty_method;
    mc_edgemethod = find_direct;
    std::vector<std::string> words{"stacksat"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int rc = mc_main(static_cast<int>(words.size()), argv.data());
    fflush(stdout);
    fflush(stderr);
    _exit(rc);
  }
  ProgramRun run;
  run.status = wait_program(pid);
  run.out = read_file("run.out");
  run.err = read_file("run.err");
  return run;
}

/// The verdict of a CTL run on a pushdown system: 1 satisfied, 0 not, -1
/// neither text (or both).
inline int ctl_verdict(const ProgramRun& run) {
  const bool yes =
      run.out.find("\n Y(^o^)Y The PDS satisfies the CTL specification. Y(^o^)Y\n") !=
      std::string::npos;
  const bool no = run.out.find("\n (?) The PDS does not satisfy the CTL specification. (?)\n") !=
                  std::string::npos;
  return yes == no ? -1 : yes ? 1 : 0;
}

}  // namespace testutil
