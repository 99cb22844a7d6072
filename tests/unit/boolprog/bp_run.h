// bp_run.h: running the whole program on many argument lists at once, for
// the tests that compare its verdicts with another checker's.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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
      fflush(stdout);
      fflush(stderr);
      const pid_t pid = fork();
      if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(99);
        const int out = open("run.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("run.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0) _exit(99);
        dup2(out, 1);
        dup2(err, 2);
        dup2(in, 0);
        std::vector<std::string> words{STACKSAT_PROGRAM};
        words.insert(words.end(), jobs[j].args.begin(), jobs[j].args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(98);
      }
      live.push_back({pid, j});
    }
    for (const auto& [pid, j] : live) {
      int status = 0;
      waitpid(pid, &status, 0);
      const std::string dir = base + "/job" + std::to_string(j) + "/";
      runs[j].status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      runs[j].out = read_file(dir + "run.out");
      runs[j].err = read_file(dir + "run.err");
      std::filesystem::remove_all(dir);
    }
  }
  return runs;
}

}  // namespace testutil
