// binary/modelling.cpp: the three reading steps of an executable and the
// output of its translated model.
#include "binary/modelling.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/common.h"
#include "base/process.h"
#include "binary/ida.h"
#include "binary/imports.h"
#include "binary/jakstab.h"
#include "binary/jakstates.h"
#include "binary/program.h"
#include "binary/writers.h"
#include "core/mcheck.h"
#include "core/netconv.h"

namespace {

const common_start_values<location_num_abstraction> modelling_start;

/// The third step: the analyser's state run with its standard output in
/// JakstabStatesFile, the second reading of the listing and the states. A
/// states file that cannot be created keeps the analyser from running, as a
/// shell's redirect would, and the steps go on with what the files hold.
void modelling_states(const char* src) {
  std::vector<std::string> words{std::string(JakstabPath) + JakstabExe};
  for (const char* p = JakstabArgs; *p;) {
    while (*p == ' ') p++;
    const char* start = p;
    while (*p && *p != ' ') p++;
    if (p != start) words.emplace_back(start, p);
  }
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(src);
  argv.push_back(nullptr);
  printf("executing %s\n", process_command_text(argv.data(), JakstabStatesFile).c_str());
  nc_check_exe(JakstabExe);
  const int fd = open(JakstabStatesFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    close(fd);
    process_run(argv.data(), JakstabStatesFile);
  }
  printf("I am working... \n");
  build_asm_improve(src);
  printf("\n I am working..... \n");
  jak_read_states(JakstabStatesFile);
}

}  // namespace

void modelling_reset() { modelling_start.restore(); }

void binary_modelling(const char* src) {
  build_ImportTable(src);
  build_asm(src);
  modelling_states(src);
}

void binary_read_program(const char* src) {
  binary_modelling(src);
  if (!Program || Program->empty()) common_error("No assembly program.");
  if (mc_depth == 0) mc_depth = 1;
}

void binary_output_model(const char* src, bool announce) {
  pdsfile = std::string(src) + ".pds";
  if (announce) printf("%s,,  %s\n", pdsfile.c_str(), src);
  generatePDS(Program);
  pdsfile = std::string(src) + ".API";
  generateAPI(importTable);
  pdsfile = std::string(src) + ".TOPmap";
  generatePushMap(Program);
  writers_reset();
  fflush(stdout);
  exit(1);
}
