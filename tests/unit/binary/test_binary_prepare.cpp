// test_binary_prepare.cpp: where instruction predicates and their negations
// hold in the alternating system of one procedure entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "abpds/abpds.h"
#include "abpds/afa.h"
#include "abpds/ctl.h"
#include "abpds/fixpoint.h"
#include "abpds/prepare.h"
#include "abpds/product.h"
#include "base/common.h"
#include "binary/asm2abpds.h"
#include "core/mcheck.h"
#include "core/valuation.h"
#include "dd/dd.h"
#include "walker_fixture.h"

namespace {

class BinaryPrepareTest : public testutil::WalkTest {
 protected:
  void reset() override {
    afa_reset();
    fixpoint_reset();
    product_reset();
    abpds_reset();
    ctl_reset();
    WalkTest::reset();
  }

  /// The entry at 0x401000: a push of 5, a push of an unknown register, a
  /// call of the import MessageBoxA (which returns) and one of ExitProcess.
  void program() {
    import(0x402000, "ExitProcess", 0, 0);
    import(0x402004, "MessageBoxA", 0, 0);
    add(0x401000, "pushl", cons(5), true);
    add(0x401002, "pushl", reg("eax"));
    add(0x401003, "call", cons(0x402004));
    add(0x401008, "call", cons(0x402000));
  }

  /// Reads `formula`, translates the entry and prepares the system.
  void prepare(const std::string& formula) {
    mc_check_binary = 1;
    mc_CTPL = 1;
    mc_logic_lang_CTL = 1;
    testutil::write_file("f.ctpl", formula + "\n");
    testing::internal::CaptureStdout();
    build_ctl_formula("f.ctpl");
    mc_abpds = ABPDSInitial();
    mc_depth = 1;
    asm2abpds_entry(0x401000);
    mc_abpds.startState = 0x401000;
    init_CTL_BDD_Manager();
    ABPDSPrepareForModelChecking(&mc_abpds);
    testing::internal::GetCapturedStdout();
  }

  /// The acceptance of the product state of the control state `state` and
  /// the subformula printed `text`.
  static DdNode at(int state, const std::string& text) {
    char buf[16];
    snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(state));
    const std::string name = std::string("[") + buf + "," + text + ",0]";
    return ABPDSCheckStateAcceptiness(mc_abpds.acceptingStateList, n(name), 0);
  }

  testutil::ScratchDir dir;
};

TEST_F(BinaryPrepareTest, PredicatesAndNegationsByInstruction) {
  program();
  prepare("EF (call('ExitProcess) || ret || !pushl('5) || !ret)");
  const int sharp2 = n("sharp2");
  struct Case {
    int state;
    const char* atom;
    bool holds;
  };
  const Case cases[] = {
      {0x401008, "call('ExitProcess)", true},
      {0x401003, "call('ExitProcess)", false},
      // The import answered the call: "ret" holds where it returned from.
      {0x402004, "ret", true},
      {0x401000, "ret", false},
      {0x401000, "!(pushl('5))", false},
      // An unknown value may be 5.
      {0x401002, "!(pushl('5))", false},
      {0x401003, "!(pushl('5))", true},
      // No instruction: the import and the marker state.
      {0x402000, "!(pushl('5))", true},
      {sharp2, "!(pushl('5))", true},
      {0x401000, "!(ret)", true},
      {0x402004, "!(ret)", false},
      {0x402000, "!(ret)", false},
      {sharp2, "!(ret)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.state) + " " + c.atom);
    const DdNode bdd = at(c.state, c.atom);
    EXPECT_EQ(bdd != DD_NONE, c.holds);
    if (c.holds) {
      EXPECT_EQ(bdd, CTLFullset);
    }
  }
}

TEST_F(BinaryPrepareTest, VariableTakesTheOperandsSet) {
  program();
  prepare("Eo x EF pushl(x)");
  // The domain holds the two pushed sets; x is the first's index at the push
  // of 5 and free at the push of the unknown register.
  ASSERT_EQ(abpdsValNum, 2);
  const int probe = valuation_set_new();
  valuation_set(probe) = std::set<int64_t>{5};
  const int index = findOperValIndex(abpdsValList, probe);
  ASSERT_GE(index, 0);
  const DdNode want = build_index_bdd(n("x"), index);
  EXPECT_EQ(at(0x401000, "pushl(x)"), want);
  dd_deref(CTLBDDMgr, want);
  EXPECT_EQ(at(0x401002, "pushl(x)"), CTLFullset);
  EXPECT_EQ(at(0x401003, "pushl(x)"), DD_NONE);
}

}  // namespace
