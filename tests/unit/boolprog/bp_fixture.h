// bp_fixture.h: the run state of the boolean-program tests, and programs
// written as text and read.
#pragma once

#include <gtest/gtest.h>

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

/// The value of the deterministic expression `e`, with `value_of(idref)` the
/// value of each use; "*" and schoose have none (a test failure, false).
template <class F>
bool eval_expr(bp_expr_t e, const F& value_of) {
  switch (e->token) {
    case BP_CONST:
      return e->value != 0;
    case BP_IDENT:
      return value_of(e->idref);
    case BP_NOT:
      return !eval_expr(e->left, value_of);
    case BP_EQ:
      return eval_expr(e->left, value_of) == eval_expr(e->right, value_of);
    case BP_NE:
      return eval_expr(e->left, value_of) != eval_expr(e->right, value_of);
    case BP_AND:
      return eval_expr(e->left, value_of) && eval_expr(e->right, value_of);
    case BP_OR:
      return eval_expr(e->left, value_of) || eval_expr(e->right, value_of);
    case BP_IMP:
      return !eval_expr(e->left, value_of) || eval_expr(e->right, value_of);
  }
  ADD_FAILURE() << "no value for token " << int(e->token);
  return false;
}

}  // namespace testutil
