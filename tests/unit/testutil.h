// testutil.h: helpers shared by the unit tests.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testutil {

/// A small deterministic generator for the seeded random tests (the standard
/// distributions are not the same everywhere).
struct RandomGen {
  uint64_t s;
  unsigned below(unsigned n) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>((s >> 33) % n);
  }
};

/// A fresh temporary directory that is the working directory while the object
/// lives, so tests that write the run log or working files stay apart.
class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/stacksat-test-XXXXXX";
    path_ = mkdtemp(tmpl);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(path_);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path old_;
};

/// Starts `program` with `args` in the directory `dir`: standard input from
/// /dev/null, standard output and error into "run.out" and "run.err" there,
/// and PATH set to `path` unless that is empty. Returns the child's pid.
inline pid_t spawn_program(const std::string& program, const std::vector<std::string>& args,
                           const std::string& dir = ".", const std::string& path = "") {
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(dir.c_str()) != 0) _exit(99);
  const int out = open("run.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open("run.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = open("/dev/null", O_RDONLY);
  if (out < 0 || err < 0 || in < 0) _exit(99);
  dup2(out, 1);
  dup2(err, 2);
  dup2(in, 0);
  if (!path.empty()) setenv("PATH", path.c_str(), 1);
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(98);
}

/// Waits for the child `pid`; its exit status, or 128 + the signal that ended it.
inline int wait_program(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// spawn_program, then wait_program: the exit status.
inline int exec_program(const std::string& program, const std::vector<std::string>& args,
                        const std::string& dir = ".", const std::string& path = "") {
  return wait_program(spawn_program(program, args, dir, path));
}

/// The whole content of a file, or the empty text when it does not open.
inline std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

/// Saves an environment variable and restores it (or its absence) on leaving.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* v = getenv(name)) old_ = v;
  }
  ~EnvGuard() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

/// Writes `content` to `path`, creating its missing directories, and gives it
/// `mode`.
inline void write_executable(const std::string& path, const std::string& content,
                             mode_t mode = 0755) {
  const std::filesystem::path dir = std::filesystem::path(path).parent_path();
  if (!dir.empty()) std::filesystem::create_directories(dir);
  write_file(path, content);
  chmod(path.c_str(), mode);
}

/// A shell script at `path` that runs `body`.
inline void write_script(const std::string& path, const std::string& body, mode_t mode = 0755) {
  write_executable(path, "#!/bin/sh\n" + body, mode);
}

/// A stand-in tool at `path`: it writes its arguments, one a line, to
/// `args_file` and then runs `body`.
inline void write_recording_script(const std::string& path, const std::string& args_file,
                                   const std::string& body) {
  write_script(path,
               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + args_file + "\n" + body);
}

/// A spin stand-in "fake/spin" in the scratch directory `dir` (the working
/// directory), running `body`, after writing its arguments to `args_file`
/// when one is named; SPINDIR names its directory.
inline void fake_spin(const ScratchDir& dir, const std::string& body,
                      const char* args_file = nullptr) {
  if (args_file)
    write_recording_script("fake/spin", args_file, body);
  else
    write_script("fake/spin", body);
  setenv("SPINDIR", (dir.path() + "/fake").c_str(), 1);
}

}  // namespace testutil
