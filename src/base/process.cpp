// base/process.cpp: running outside tools without a shell, and removing working
// files.
#include "base/process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "base/common.h"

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

/// The child's side, between fork and exec: only async-signal-safe calls.
/// The tool starts with no blocked signals, the default actions of SIGPIPE
/// and SIGXCPU whatever this process has set up for itself, and at most
/// `cpu_secs` seconds of CPU time (none: 0). A failed exec sends its errno
/// through `report`.
[[noreturn]] void process_child(const char* const argv[], int out_fd, long cpu_secs, int report) {
  if (out_fd >= 0 && dup2(out_fd, STDOUT_FILENO) < 0) {
    int err = errno;
    ssize_t ignored = write(report, &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, nullptr);
  sigaction(SIGXCPU, &dfl, nullptr);
  if (cpu_secs > 0) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_CPU, &limit) == 0) {
      // SIGXCPU at the budget, SIGKILL a second later for a tool that
      // catches it; a lower limit of our own stays.
      const rlim_t soft = static_cast<rlim_t>(cpu_secs);
      if (limit.rlim_max == RLIM_INFINITY || soft + 1 <= limit.rlim_max) limit.rlim_max = soft + 1;
      if (limit.rlim_cur == RLIM_INFINITY || soft < limit.rlim_cur) limit.rlim_cur = soft;
      if (limit.rlim_cur > limit.rlim_max) limit.rlim_cur = limit.rlim_max;
      setrlimit(RLIMIT_CPU, &limit);
    }
  }
  // execve takes char* const[] for historical reasons; it does not modify
  // the strings.
  execve(argv[0], const_cast<char* const*>(argv), environ);
  int err = errno;
  ssize_t ignored = write(report, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

/// The errno of a failed exec, read from the child's report pipe; 0 when the
/// exec succeeded (the close-on-exec end closed without a word).
int process_start_error(int report) {
  int err = 0;
  ssize_t n;
  while ((n = read(report, &err, sizeof err)) < 0 && errno == EINTR) {
  }
  return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

long process_now_msecs() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

/// Ends the run for the limit, the child first.
[[noreturn]] void process_time_out(pid_t pid) {
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  common_timeout_expired();
}

/// Waits for the child; with a budget (`budget_msecs` >= 0) no longer than
/// that much wall time, which ends the run as the CPU-time limit does. So does
/// a child stopped by its own CPU limit of `cpu_secs` seconds.
int process_wait(pid_t pid, long budget_msecs, long cpu_secs) {
  const bool limited = budget_msecs >= 0;
  const long deadline = limited ? process_now_msecs() + budget_msecs : 0;
  int wstatus = 0;
  struct rusage usage = {};
  long pause_msecs = 1;
  for (;;) {
    pid_t done = wait4(pid, &wstatus, limited ? WNOHANG : 0, &usage);
    if (done == pid) break;
    // The CPU-time limit's signal may interrupt the wait; the child runs on.
    if (done < 0 && errno != EINTR) return -1;
    if (!limited) continue;
    if (common_timed_out || process_now_msecs() >= deadline) process_time_out(pid);
    // Short tools end within the first few polls; longer ones are looked at
    // every 50 ms.
    struct timespec pause = {0, pause_msecs * 1000000};
    nanosleep(&pause, nullptr);
    if (pause_msecs < 50) pause_msecs *= 2;
  }
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (!WIFSIGNALED(wstatus)) return -1;
  const int sig = WTERMSIG(wstatus);
  if (limited) {
    // SIGXCPU is the soft CPU limit; SIGKILL is the hard one only when the
    // child's CPU time has passed the soft one.
    const long cpu_msecs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
                           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    if (sig == SIGXCPU || (sig == SIGKILL && cpu_msecs >= cpu_secs * 1000))
      common_timeout_expired();
  }
  return 128 + sig;
}

}  // namespace

process_result process_run(const char* const argv[], const char* stdout_path) {
  common_check_timeout();
  // Buffered output must come before whatever the tool writes to the same
  // streams.
  fflush(stdout);
  fflush(stderr);

  int out_fd = -1;
  if (stdout_path) {
    out_fd = process_open_output(stdout_path);
    if (out_fd < 0) common_error("cannot open file %s", stdout_path);
  }

  // The tool's share of the limit: what is left of ours, as its own CPU
  // limit and as the longest wait.
  const long budget = common_timeout_remaining_msecs();
  if (budget == 0) common_timeout_expired();
  const long cpu_secs = budget > 0 ? (budget + 999) / 1000 : 0;

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    int err = errno;
    if (out_fd >= 0) close(out_fd);
    return process_not_started(err);
  }
  pid_t pid = fork();
  if (pid == 0) process_child(argv, out_fd, cpu_secs, report[1]);
  int fork_error = errno;
  close(report[1]);
  if (out_fd >= 0) close(out_fd);
  if (pid < 0) {
    close(report[0]);
    return process_not_started(fork_error);
  }
  int err = process_start_error(report[0]);
  close(report[0]);
  if (err != 0) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return process_not_started(err);
  }
  return process_result{true, process_wait(pid, budget, cpu_secs), 0};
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
