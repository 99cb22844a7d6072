// core/netconv.cpp: the program's own directory, running SPIN, and locating
// outside tools.
#include "core/netconv.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/common.h"
#include "core/mcheck.h"

namespace {

/// Every global of netconv.h, as it stands at start-up.
const common_start_values<nc_rundir> nc_start;

/// An existing path whose mode lacks the directory bit of the file type (so
/// block devices and sockets do not count either) and has the owner-execute
/// bit. Only the status is read; nothing is run.
bool nc_is_executable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & S_IFDIR) == 0 && (st.st_mode & S_IXUSR) != 0;
}

std::string nc_join(const char* dir, const char* name) {
  std::string path(dir);
  path += '/';
  path += name;
  return path;
}

/// The first element d of PATH (in order) for which d/name is executable,
/// written to *found. An empty element stands for the root (d/name is then
/// "/name"); a ':' at the very end adds no element; an unset PATH has none.
bool nc_search_path(const char* name, std::string* found) {
  const char* path = getenv("PATH");
  if (!path) return false;
  const char* p = path;
  while (*p) {
    const char* colon = strchr(p, ':');
    size_t len = colon ? static_cast<size_t>(colon - p) : strlen(p);
    std::string dir(p, len);
    if (nc_is_executable(nc_join(dir.c_str(), name))) {
      *found = dir;
      return true;
    }
    p += len;
    if (*p == ':') p++;
  }
  return false;
}

}  // namespace

void nc_reset() {
  if (nc_rundir) common_free(nc_rundir, strlen(nc_rundir) + 1);
  nc_start.restore();
}

char* nc_get_path(const char* argv0) {
  if (nc_is_executable(argv0)) {
    const char* slash = strrchr(argv0, '/');
    if (!slash) return common_strdup(".");
    // Drop the last '/' and the ones directly before it, keeping at least one
    // character: "/x" lies in "/", "a//x" in "a".
    size_t len = static_cast<size_t>(slash - argv0);
    while (len > 1 && argv0[len - 1] == '/') len--;
    if (len == 0) len = 1;
    return common_strdup(std::string(argv0, len).c_str());
  }
  std::string dir;
  if (nc_search_path(argv0, &dir)) return common_strdup(dir.c_str());
  return common_strdup(".");
}

process_result nc_run_spin(const char* formula, const char* outfile) {
  static const char kSpin[] = "spin";
  std::string dir;
  bool found = false;
  if (const char* spindir = getenv("SPINDIR")) {
    if (nc_is_executable(nc_join(spindir, kSpin))) {
      dir = spindir;
      found = true;
    }
  }
  if (!found && nc_rundir && nc_is_executable(nc_join(nc_rundir, kSpin))) {
    dir = nc_rundir;
    found = true;
  }
  if (!found) found = nc_search_path(kSpin, &dir);
  if (!found) {
    fprintf(stderr, "error: did not find spin executable\n");
    return process_result{false, -1, 0};
  }

  std::string program = nc_join(dir.c_str(), kSpin);
  std::string negated = "!(" + std::string(formula) + ")";
  if (mc_verbose >= 1) {
    // The command as a shell user would type it; SPIN itself gets the
    // negated formula as one argument, unquoted.
    std::string text = program + " -f '" + negated + "'";
    if (outfile) {
      text += " > ";
      text += outfile;
    }
    printf("executing %s\n", text.c_str());
  }
  const char* argv[] = {program.c_str(), "-f", negated.c_str(), nullptr};
  return process_run(argv, outfile);
}

void nc_check_exe(const char* name) {
  std::string dir;
  if (!nc_search_path(name, &dir)) common_error("did not find %s executable\n", name);
}
