// base/process.h: running outside tools without a shell, and removing working
// files.
#pragma once

#include <string>

/// What became of one run of an outside tool.
struct process_result {
  bool started;  ///< false when the tool could not be run at all (missing, not
                 ///< executable, no process)
  int status;    ///< the tool's exit status; 128 + the signal number when a
                 ///< signal ended it; -1 when it did not start
  int error;     ///< errno of the failed start; 0 when it started
};

/// Runs the tool `argv[0]` (a path; no PATH search and no shell) with the
/// argument vector `argv`, which ends with a null pointer. Every element
/// reaches the tool unchanged, blanks and quotes included. When `stdout_path`
/// is given, the tool's standard output goes to that file, created or
/// truncated (mode 0644); a file that does not open is fatal "cannot open
/// file %s" with its name. Flushes stdout and stderr first, waits for the tool
/// to end, and reports whether it started and its exit status. Nothing is
/// allocated that the caller must release.
///
/// The CPU-time limit covers the tool: while one is armed, the tool runs with
/// what is left of it as its own CPU limit (whole seconds, rounded up), and
/// the wait lasts at most that much wall time. A tool that runs out of either
/// is killed and the run ends as the limit ends it (common_timeout_expired).
process_result process_run(const char* const argv[], const char* stdout_path);

/// True when the tool started and ended with status 0.
inline bool process_succeeded(const process_result& r) { return r.started && r.status == 0; }

/// The command text a shell user would type for the same run: the elements
/// of `argv` joined by blanks, then " > " and `stdout_path` when given. Only
/// for progress messages; it is never executed.
std::string process_command_text(const char* const argv[], const char* stdout_path);

/// Removes the working file `path`. A file that does not exist is not an
/// error. Returns false when the file exists and could not be removed.
bool process_unlink(const char* path);
