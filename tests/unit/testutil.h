// testutil.h: helpers shared by the unit tests.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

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
