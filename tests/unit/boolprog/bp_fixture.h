// bp_fixture.h: the run state of the boolean-program tests, and programs
// written as text and read.
#pragma once

#include <string>

#include "base/common.h"
#include "boolprog/bpanal.h"
#include "boolprog/bpcall.h"
#include "boolprog/bpexpr.h"
#include "boolprog/bpstruc.h"
#include "boolprog/bpnames.h"
#include "boolprog/bprule.h"
#include "boolprog/bpstmt.h"
#include "boolprog/bptrans.h"
#include "boolprog/bptree.h"
#include "core/model_fixture.h"
#include "core/name.h"
#include "testutil.h"

namespace testutil {

/// Puts the boolean programs and the core's run state back to start-up, in
/// the order their lifetimes need (the relations before the layout, the
/// records last), and starts a fresh name table.
inline void reset_bp_state() {
  if (!common_strbuf) common_resource_init();
  bpexpr_reset();
  bpcall_reset();
  bpstmt_reset();
  bprule_reset();
  bpnames_reset();
  bpanal_reset();
  bptree_reset();
  bpstruc_reset();
  reset_run_state();
  name_global_empty();
}

/// Writes `text` to a file in `dir` and reads it as a boolean program (no
/// translation). Returns the file's path.
inline std::string read_bp(const ScratchDir& dir, const std::string& text,
                           const char* file = "t.bp") {
  const std::string path = dir.path() + "/" + file;
  write_file(path, text);
  bp_read(path.c_str());
  return path;
}

}  // namespace testutil
