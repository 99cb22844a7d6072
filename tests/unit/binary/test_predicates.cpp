// test_predicates.cpp: instruction predicates at one instruction, as
// valuation sets (CTPL) and as guard texts (LTPL).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/common.h"
#include "binary/predicates.h"
#include "core/valuation.h"
#include "walker_fixture.h"

namespace {

using testutil::WalkTest;

/// What the three functions answer for one predicate at one instruction. A
/// BDD is described over the value indices of x and y; "none" is no BDD.
struct Expect {
  std::string conj;
  std::string disj;
  int ltpl;
  std::string guard;
};

class PredicateTest : public WalkTest {
 protected:
  void reset() override {
    WalkTest::reset();
    mc_CTPL = 1;
    mc_check_binary = 1;
  }

  /// The domain, first element at index 0, and the variables x and y; then
  /// the valuation manager.
  void domain(const std::vector<AsmValueSet>& sets) {
    for (auto it = sets.rbegin(); it != sets.rend(); ++it) {
      const int h = valuation_set_new();
      valuation_set(h) = *it;
      abpdsValList = createOperVal(h, abpdsValList);
    }
    vars = createParam(n("y"), 0, nullptr);
    vars = createParam(n("x"), 0, vars);
    deleteParams(vars);
    init_CTL_BDD_Manager();
  }

  /// The parameters from their texts: "x" and "y" are variables, anything
  /// else a constant.
  static ParamList params(const std::vector<std::string>& texts) {
    ParamList list = nullptr;
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
      const bool variable = *it == "x" || *it == "y";
      list = createParam(n(*it), variable ? 0 : 1, list);
    }
    return list;
  }

  /// A BDD described as "full", "none", "empty", or a conjunction of
  /// "x=i", "x!=i" literals joined by "&", or a disjunction joined by "|".
  static DdNode bdd(const std::string& text) {
    if (text == "none") return DD_NONE;
    if (text == "full") return dd_ref(CTLFullset);
    const bool conj = text.find('|') == std::string::npos;
    DdNode r = dd_ref(conj ? CTLFullset : CTLEmptyset);
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find(conj ? '&' : '|', at);
      if (end == std::string::npos) end = text.size();
      const std::string lit = text.substr(at, end - at);
      const bool neg = lit.find("!=") != std::string::npos;
      const Name var = n(lit.substr(0, 1));
      const int index = std::stoi(lit.substr(lit.find('=') + 1));
      DdNode eq = build_index_bdd(var, index);
      if (neg) {
        DdNode ne = dd_not(CTLBDDMgr, eq);
        dd_deref(CTLBDDMgr, eq);
        eq = ne;
      }
      DdNode next = conj ? dd_and(CTLBDDMgr, r, eq) : dd_or(CTLBDDMgr, r, eq);
      dd_deref(CTLBDDMgr, eq);
      dd_deref(CTLBDDMgr, r);
      r = next;
      at = end + 1;
    }
    return r;
  }

  void check(const std::string& label, ASMStatement stmt, const std::vector<std::string>& texts,
             const Expect& e, bool expansion = false) {
    SCOPED_TRACE(label);
    ParamList list = params(texts);
    if (!expansion) {
      const DdNode want_conj = bdd(e.conj);
      const DdNode got_conj = build_conj_bdd_from_statement(list, stmt);
      EXPECT_EQ(got_conj, want_conj) << "conj";
      const DdNode want_disj = bdd(e.disj);
      const DdNode got_disj = build_disj_bdd_from_statement(list, stmt);
      EXPECT_EQ(got_disj, want_disj) << "disj";
      for (DdNode d : {want_conj, got_conj, want_disj, got_disj})
        if (d != DD_NONE) dd_deref(CTLBDDMgr, d);
    } else {
      // The expansion turns every constant into a set of one value.
      for (ParamList p = list; p; p = p->next) {
        if (p->type != 1) continue;
        const int h = valuation_set_new();
        const std::string text = name_globals_array[p->name];
        if (text == "TOP") {
          valuation_set(h).insert(asm_top_value());
        } else if (std::isdigit(static_cast<unsigned char>(text[0]))) {
          valuation_set(h).insert(std::stoll(text));
        } else {
          valuation_set(h).insert(p->name);
        }
        p->name = h;
      }
    }
    common_strbuf_new();
    EXPECT_EQ(build_conj_bdd_from_statement_LTPL(list, stmt, expansion), e.ltpl) << "ltpl";
    EXPECT_EQ(std::string(common_strbuf), e.guard) << "guard";
    deleteParams(list);
  }

  static AsmValueSet regs(const char* name) { return {asm_handle_value(n(name))}; }
  static ASMEXP mem() { return createExp(MEM_ADDR, n("ebp"), 0, 0, static_cast<Name>(-4)); }

  ParamList vars = nullptr;
};

TEST_F(PredicateTest, OperandsAgainstConstantsAndVariables) {
  // {eax} at 0, {7} at 1, {5} at 2.
  domain({regs("eax"), {7}, {5}});
  ASMStatement mov5 = add(0x401000, "movl", cons(5), false, reg("eax"));
  ASMStatement mov_unknown = add(0x401005, "movl", reg("ebx"), false, reg("eax"));
  ASMStatement mov_mem = add(0x40100a, "movl", cons(7), false, mem());
  ASMStatement push5 = add(0x401010, "pushl", cons(5));
  ASMStatement push4 = add(0x401012, "pushl", cons(4));
  ASMStatement push_unknown = add(0x401014, "pushl", reg("ecx"));
  ASMStatement ret = add(0x401016, "ret");

  check("both variables", mov5, {"x", "y"}, {"x=2&y=0", "x!=2|y!=0", 1, " x=2  & y=0 "});
  check("constant, variable", mov5, {"5", "y"}, {"y=0", "y!=0", 1, "  y=0 "});
  check("variable at an unknown source", mov_unknown, {"x", "y"}, {"y=0", "y!=0", 1, "  y=0 "});
  check("variable at an unknown push", push_unknown, {"x"}, {"full", "none", 1, " x=x' "});
  check("memory destination matches any constant", mov_mem, {"x", "9"},
        {"x=1", "x!=1", 1, " x=1 "});
  check("memory destination keeps a variable", mov_mem, {"7", "y"},
        {"full", "none", 1, "  y=y' "});
  check("constant that matches", push4, {"4"}, {"full", "none", 1, ""});
  check("constant that does not", push5, {"4"}, {"none", "full", 0, ""});
  check("unknown value matches every constant", push_unknown, {"4"}, {"full", "none", 1, ""});
  check("register named as destination", mov5, {"5", "eax"}, {"full", "none", 1, ""});
  check("another register", mov5, {"5", "ebx"}, {"none", "full", 0, ""});
  check("register text as a source", mov5, {"eax", "y"}, {"none", "full", 0, ""});
  check("wildcard", push5, {"TOP"}, {"full", "none", 1, ""});
  check("wildcards at two operands", mov5, {"TOP", "TOP"}, {"full", "none", 1, ""});
  check("same variable twice", mov5, {"x", "x"}, {"none", "x!=2|x!=0", 1, " x=2  & x=0 "});
  check("variable unknown, destination constant fails", mov_unknown, {"x", "ebx"},
        {"none", "full", 0, ""});
  // Arity: the parameters must cover exactly the operands.
  check("one parameter at two operands", mov5, {"x"}, {"none", "full", 0, ""});
  check("two parameters at one operand", push5, {"x", "y"}, {"none", "full", 0, ""});
  check("no parameter at an operand", push5, {}, {"none", "full", 0, ""});
  check("no parameter, no operand", ret, {}, {"full", "none", 1, ""});
  check("parameter without operand", ret, {"x"}, {"none", "full", 0, ""});
  check("three parameters", mov5, {"x", "y", "5"}, {"none", "x!=2|y!=0", 0, ""});
}

TEST_F(PredicateTest, CallsByImportName) {
  domain({{0x402000}, {0x402004}});
  import(0x402000, "ExitProcess", 1, 1);
  import(0x402004, "MessageBoxA", 0, 0);
  ASMStatement exit_call = add(0x401000, "call", cons(0x402000));
  ASMStatement box_call = add(0x401005, "call", cons(0x402004));
  ASMStatement local_call = add(0x40100a, "call", cons(0x401000));
  ASMStatement unknown_call = add(0x40100f, "call", reg("eax"));

  check("the import named", exit_call, {"ExitProcess"}, {"full", "none", 1, "  x=x' "});
  check("another import", box_call, {"ExitProcess"}, {"none", "full", 0, ""});
  check("no import", local_call, {"ExitProcess"}, {"none", "full", 0, ""});
  check("unknown target", unknown_call, {"ExitProcess"}, {"none", "full", 0, ""});
  check("variable target", box_call, {"x"}, {"x=1", "x!=1", 1, " x=1 "});
  check("wildcard target", unknown_call, {"TOP"}, {"full", "none", 1, ""});
}

TEST_F(PredicateTest, TopIsNoNumber) {
  // A constant equal to the handle of "TOP" is a number like any other.
  const int h = n("TOP");
  domain({{h}, {asm_top_value()}});
  ASMStatement push_h = add(0x401000, "pushl", cons(h));
  ASMStatement push_other = add(0x401002, "pushl", cons(h + 1));
  ASMStatement push_unknown = add(0x401004, "pushl", reg("eax"));
  const std::string th = std::to_string(h);
  check("push of the handle", push_h, {th}, {"full", "none", 1, ""});
  check("push of another constant", push_other, {th}, {"none", "full", 0, ""});
  check("push of an unknown value", push_unknown, {th}, {"full", "none", 1, ""});
  check("variable at the handle", push_h, {"x"}, {"x=0", "x!=0", 1, " x=0 "});
}

TEST_F(PredicateTest, ExpandedConstantsAreSets) {
  domain({{5}, {0x402000}, regs("eax")});
  import(0x402000, "ExitProcess", 1, 1);
  ASMStatement push5 = add(0x401000, "pushl", cons(5));
  ASMStatement push_unknown = add(0x401002, "pushl", reg("eax"));
  ASMStatement mov5 = add(0x401004, "movl", cons(5), false, reg("eax"));
  ASMStatement exit_call = add(0x401009, "call", cons(0x402000));
  check("equal set", push5, {"5"}, {"", "", 1, ""}, true);
  check("other set", push5, {"4"}, {"", "", 0, ""}, true);
  // A constant of the formula matches an unknown operand, as it does
  // unexpanded, so that -n keeps the verdict.
  check("constant at an unknown value", push_unknown, {"5"}, {"", "", 1, ""}, true);
  check("wildcard set", push_unknown, {"TOP"}, {"", "", 1, ""}, true);
  check("destination set", mov5, {"5", "x"}, {"", "", 1, "  x=2 "}, true);
  check("call by name", exit_call, {"ExitProcess"}, {"", "", 1, ""}, true);
  check("call of another name", exit_call, {"MessageBoxA"}, {"", "", 0, ""}, true);
  // A variable's value, a set of the domain, must be the operand's set: an
  // unknown value is not {5}.
  Name five = -1;
  for (ValList v = abpdsValList; v; v = v->next)
    if (valuation_set(v->name) == AsmValueSet{5}) five = v->name;
  ASSERT_NE(five, -1);
  for (const auto& [stmt, expected] : {std::pair{push5, 1}, std::pair{push_unknown, 0}}) {
    auto* p = static_cast<ParamList>(common_malloc(sizeof(ParamListStruct)));
    *p = {five, 1, nullptr};
    common_strbuf_new();
    EXPECT_EQ(build_conj_bdd_from_statement_LTPL(p, stmt, true), expected);
    deleteParams(p);
  }
}

TEST_F(PredicateTest, MissingOperandSetAnswersNo) {
  domain({{7}});
  ASMStatement push5 = add(0x401000, "pushl", cons(5));
  testing::internal::CaptureStdout();
  check("missing set", push5, {"x"}, {"none", "none", 0, ""});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Error in findOperValIndex, "), std::string::npos) << out;
}

TEST_F(PredicateTest, LinearGuardNeedsVariables) {
  ASMStatement push5 = add(0x401000, "pushl", cons(5));
  // A variable parameter that no quantifier registered.
  auto* p = static_cast<ParamList>(common_malloc(sizeof(ParamListStruct)));
  *p = {n("x"), 0, nullptr};
  EXPECT_EXIT(build_conj_bdd_from_statement_LTPL(p, push5, false), testing::ExitedWithCode(1),
              "error: Error: no variables!\n");
  common_free(p, sizeof(ParamListStruct));
}

}  // namespace
