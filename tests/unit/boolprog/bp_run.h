// bp_run.h: running the whole program on many argument lists at once, for
// the tests that compare its verdicts with another checker's.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "testutil.h"

namespace testutil {

/// One run: the arguments after the program's name, and files written into
/// its directory first (paths in the arguments are taken as they are).
struct RunJob {
  RunJob(std::vector<std::string> a, std::map<std::string, std::string> f = {})
      : args(std::move(a)), files(std::move(f)) {}
  std::vector<std::string> args;
  std::map<std::string, std::string> files;
};

struct RunResult {
  std::string out, err;
  int status = -1;
};

/// Runs the program on every job, a few at a time, each in a fresh directory
/// under the working directory (the runs leave files there), removed once
/// its output is read.
inline std::vector<RunResult> run_all(const std::vector<RunJob>& jobs) {
  std::vector<RunResult> runs(jobs.size());
  const size_t width = 8;
  const std::string base = std::filesystem::current_path().string();
  for (size_t first = 0; first < jobs.size(); first += width) {
    std::vector<std::pair<pid_t, size_t>> live;
    for (size_t j = first; j < std::min(jobs.size(), first + width); j++) {
      const std::string dir = base + "/job" + std::to_string(j);
      std::filesystem::create_directories(dir);
      for (const auto& [file, content] : jobs[j].files) write_file(dir + "/" + file, content);
      live.push_back({spawn_program(STACKSAT_PROGRAM, jobs[j].args, dir), j});
    }
    for (const auto& [pid, j] : live) {
      runs[j].status = wait_program(pid);
      const std::string dir = base + "/job" + std::to_string(j) + "/";
      runs[j].out = read_file(dir + "run.out");
      runs[j].err = read_file(dir + "run.err");
      std::filesystem::remove_all(dir);
    }
  }
  return runs;
}

}  // namespace testutil
