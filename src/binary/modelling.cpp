// binary/modelling.cpp: the three reading steps of an executable and the
// output of its translated model.
#include "binary/modelling.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/common.h"
#include "binary/ida.h"
#include "binary/imports.h"
#include "binary/jakstab.h"
#include "binary/jakstates.h"
#include "binary/program.h"
#include "binary/writers.h"
#include "core/mcheck.h"

namespace {

const common_start_values<location_num_abstraction> modelling_start;

}  // namespace

void modelling_reset() { modelling_start.restore(); }

void binary_modelling(const char* src) {
  build_ImportTable(src);
  build_asm(src);
  build_states(src);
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
