// base/process.cpp: running outside tools without a shell, and removing working
// files.
#include "base/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

extern char** environ;

namespace {

process_result process_not_started(int err) { return process_result{false, -1, err}; }

/// Opens the output file of a run. The descriptor is close-on-exec and never
/// one of 0-2, so the dup2 in the child always makes a fresh, inheritable
/// standard output even when the parent's own stdout is closed.
int process_open_output(const char* path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || fd > 2) return fd;
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int err = errno;
  close(fd);
  errno = err;
  return high;
}

int process_wait(pid_t pid) {
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0) {
    // The CPU-time limit's signal may interrupt the wait; the child runs on.
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return -1;
}

}  // namespace

process_result process_run(const char* const argv[], const char* stdout_path) {
  // Buffered output must come before whatever the tool writes to the same
  // streams.
  fflush(stdout);
  fflush(stderr);

  int out_fd = -1;
  if (stdout_path) {
    out_fd = process_open_output(stdout_path);
    if (out_fd < 0) return process_not_started(errno);
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  // The tool starts with no blocked signals and the default SIGPIPE action,
  // whatever this process has set up for itself.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid;
  // posix_spawn takes char* const[] for historical reasons; it does not
  // modify the strings.
  int err = posix_spawn(&pid, argv[0], &actions, &attr, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (out_fd >= 0) close(out_fd);
  if (err != 0) return process_not_started(err);
  return process_result{true, process_wait(pid), 0};
}

std::string process_command_text(const char* const argv[], const char* stdout_path) {
  std::string text;
  for (const char* const* a = argv; *a; ++a) {
    if (a != argv) text += ' ';
    text += *a;
  }
  if (stdout_path) {
    text += " > ";
    text += stdout_path;
  }
  return text;
}

bool process_unlink(const char* path) { return unlink(path) == 0 || errno == ENOENT; }
