// expand_fixture.h: the fixture of the quantifier expansion tests: formulas
// read from text, value domains set by hand, the expansion of a copy.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/common.h"
#include "core/ftree.h"
#include "core/name.h"
#include "core/valuation.h"
#include "ltpl/eba.h"
#include "ltpl/expand.h"
#include "ltpl/ltpl.h"
#include "ltpl/ltpl_fixture.h"
#include "testutil.h"

namespace testutil {

/// The LTPL text of `tree`, as the run prints it.
inline std::string ltpl_text(FormulaTree tree) {
  common_strbuf_new();
  LTPLPrintFormula(tree);
  return common_strbuf;
}

class ExpandFixture : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  static void reset() {
    eba_reset();
    expand_reset();
    reset_ltpl_state();
  }

  /// Reads `text` as a formula file.
  FormulaTree read(const std::string& text) {
    write_file("f.ltpl", text + "\n");
    testing::internal::CaptureStdout();
    build_ltpl_formula("f.ltpl");
    testing::internal::GetCapturedStdout();
    return ltplTree;
  }

  /// The domain lists in list order (the head first).
  static void operand_domain(const std::vector<std::string>& values) {
    domain(abpdsValList, abpdsValNum, values);
  }
  static void stack_domain(const std::vector<std::string>& values) {
    domain(abpdsStackValList, abpdsStackValNum, values);
  }
  static void domain(ValList& list, int& num, const std::vector<std::string>& values) {
    deleteVal(list);
    list = nullptr;
    for (auto v = values.rbegin(); v != values.rend(); ++v)
      list = valuation_cell_new(name_create(v->c_str()), list);
    num = static_cast<int>(values.size());
  }

  /// The expansion of a copy of `tree` under the empty valuation.
  static FormulaTree expand(FormulaTree tree) {
    return formulaNormalize(ftree_deep_copy(tree), LTPLValuation());
  }

  ScratchDir dir;
};

}  // namespace testutil
