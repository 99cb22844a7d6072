// cli/driver.h: the command line, start-up, mode dispatch and the run log.
#pragma once

/// The program: start-up, options, checks, the log head, one checking mode and
/// the closing statistics. Returns 0 after every normal end.
int mc_main(int argc, char* argv[]);

/// Prints the usage text and the banner on standard error and ends the process
/// with status 1. `myname` is argv[0].
[[noreturn]] void usage(const char* myname);

/// The positional arguments of a command line.
struct mc_arguments {
  const char* src = nullptr;       ///< the model file
  const char* formfile = nullptr;  ///< the formula argument; null when omitted
};

/// Reads the options and file names of argv[1..argc-1] into the run settings.
/// Ends the process with the usage text or a fatal error on a bad command line.
mc_arguments mc_read_options(int argc, char* argv[]);
