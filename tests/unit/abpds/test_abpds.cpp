// test_abpds.cpp: the records of the alternating systems: the state and
// symbol lists, the head tables and their growth, the three ways of filing a
// transition and the duplicate test of the strict one, blanking, the
// collection of right sides, the accepting-state tree and its lookups,
// printing, and release.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "abpds/abpds.h"
#include "base/common.h"
#include "core/mcheck.h"
#include "core/model_fixture.h"
#include "core/name.h"
#include "core/valuation.h"
#include "dd/dd.h"

namespace {

constexpr DdNode kTrue{1};
constexpr DdNode kFalse{0};

class AbpdsTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!common_strbuf) common_resource_init();
    abpds_reset();
    testutil::reset_run_state();
    name_global_empty();
  }
  void TearDown() override {
    // The tree and the transitions release their BDDs in the valuation manager.
    abpds_reset();
    testutil::reset_run_state();
  }

  static Name n(const std::string& text) { return name_create(text.c_str()); }
  static std::string text(Name name) { return name_globals_array[name]; }

  struct Member {
    const char* state;
    const char* stack1;
    const char* stack2 = nullptr;
    int index = 0;
    int aux = 0;  ///< a Name at index 0, a Binding id otherwise
  };

  static ABPDSRightSideofTransition members(const std::vector<Member>& list) {
    ABPDSRightSideofTransition first = nullptr;
    ABPDSRightSideofTransition* tail = &first;
    for (const Member& m : list) {
      *tail = ABPDSInitRightSideofTransition(n(m.state), m.index, n(m.stack1),
                                             m.stack2 ? n(m.stack2) : 0);
      if (m.index != 0) {
        (*tail)->aux.Binding = DdNode{m.aux};
      } else {
        (*tail)->aux.rel = m.aux;
      }
      tail = &(*tail)->next;
    }
    return first;
  }

  static ABPDSTransition rule(const char* state, const char* stack, const std::vector<Member>& list,
                              Relation rel = CONJ) {
    return ABPDSCreateTransition(n(state), rel, n(stack), members(list));
  }

  /// The transitions of the head's records, in list order (null for a blanked one).
  static std::vector<ABPDSTransition> filed(ABPDSHeadTable table, const char* state,
                                            const char* stack) {
    std::vector<ABPDSTransition> out;
    ABPDSHead h = ABPDS_head_find(table, n(state), n(stack));
    for (ABPDSRule r = h ? h->rules : nullptr; r; r = r->next) out.push_back(r->rule);
    return out;
  }

  static std::vector<Name> states(ABPDSCtrlLocation list) {
    std::vector<Name> out;
    for (; list; list = list->next) out.push_back(list->state);
    return out;
  }
  static std::vector<Name> symbols(ABPDSStackList list) {
    std::vector<Name> out;
    for (; list; list = list->next) out.push_back(list->stack);
    return out;
  }
  static std::vector<Name> values(ValList list) {
    std::vector<Name> out;
    for (; list; list = list->next) out.push_back(list->name);
    return out;
  }

  /// Releases a table and the transitions filed in it, which it never owns.
  static void drop(ABPDSHeadTable table, std::vector<ABPDSTransition> rules) {
    ABPDS_head_table_delete(table);
    for (ABPDSTransition t : rules) ABPDSDestoryTransition(t);
  }
};

// ---- lists ----------------------------------------------------------------------------

TEST_F(AbpdsTest, AStateInsertedTwiceIsCountedOnce) {
  ABPDSCtrlLocation list = nullptr;
  for (const char* s : {"p", "q", "p", "q", "r"}) ABPDSInsert2StateList(&list, n(s));
  EXPECT_EQ(states(list), (std::vector<Name>{n("r"), n("q"), n("p")}));
  EXPECT_EQ(state_num, 3);
  ABPDSDestoryStateList(list);
}

TEST_F(AbpdsTest, AStackSymbolIsOfferedToTheValueDomainOnce) {
  struct Case {
    const char* what;
    int api;
    bool already_value;
    int values_added;
  };
  const Case cases[] = {
      {"a new symbol becomes a value", 0, false, 1},
      {"a symbol that is a value already", 0, true, 0},
      {"API usage keeps the domain", 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    mc_API_Usage = c.api;
    AlternatingBuchiPushdownSystem abpds = ABPDSInitial();
    const int base_values = abpdsValNum;
    const int base_symbols = stack_num;
    if (c.already_value) {
      abpdsValList = valuation_cell_new(n("a"), abpdsValList);
      abpdsValNum++;
    }
    const std::vector<Name> domain = values(abpdsValList);
    ABPDSStackList cell = ABPDSInsert2StackList(&abpds.stackList, n("a"));
    EXPECT_EQ(cell, abpds.stackList);
    EXPECT_EQ(cell->stack, n("a"));
    EXPECT_EQ(stack_num, base_symbols + 1);
    EXPECT_EQ(abpdsValNum - base_values - (c.already_value ? 1 : 0), c.values_added);
    std::vector<Name> expected = domain;
    if (c.values_added) expected.insert(expected.begin(), n("a"));
    EXPECT_EQ(values(abpdsValList), expected);
    // Again: the same cell, nothing counted.
    EXPECT_EQ(ABPDSInsert2StackList(&abpds.stackList, n("a")), cell);
    EXPECT_EQ(stack_num, base_symbols + 1);
    // sharp came first and stays last.
    EXPECT_EQ(symbols(abpds.stackList), (std::vector<Name>{n("a"), sharp}));
    ABPDSDestory(&abpds);
    TearDown();
  }
}

TEST_F(AbpdsTest, TheSystemStartsWithSharpOutsideTheBinaryModes) {
  for (int binary : {0, 1}) {
    SCOPED_TRACE(binary);
    SetUp();
    mc_check_binary = binary;
    backup_stack = {42};
    AlternatingBuchiPushdownSystem abpds = ABPDSInitial();
    EXPECT_EQ(text(sharp), "sharp");
    EXPECT_EQ(abpds.startState, 0);
    EXPECT_EQ(abpds.trans, nullptr);
    ASSERT_NE(abpds.transList, nullptr);
    EXPECT_EQ(abpds.transList->size, 1024);
    EXPECT_EQ(abpds.transList->mask, 1023);
    EXPECT_EQ(abpds.transList->fill, 0);
    EXPECT_EQ(symbols(abpds.stackList), binary ? std::vector<Name>{} : std::vector<Name>{sharp});
    EXPECT_EQ(backup_stack, binary ? std::set<int>{} : std::set<int>{sharp});
    ABPDSDestory(&abpds);
    TearDown();
  }
}

TEST_F(AbpdsTest, PlainStackValuesAreCountedButNeverOffered) {
  ValList list = nullptr;
  ValList a = PDSInsert2StackList(&list, n("a"));
  ValList b = PDSInsert2StackList(&list, n("b"));
  EXPECT_EQ(PDSInsert2StackList(&list, n("a")), a);
  EXPECT_EQ(list, b);
  EXPECT_EQ(values(list), (std::vector<Name>{n("b"), n("a")}));
  EXPECT_EQ(stack_num, 2);
  EXPECT_EQ(abpdsValList, nullptr);
  EXPECT_EQ(abpdsValNum, 0);
  deleteVal(list);
}

TEST_F(AbpdsTest, BinaryValueSetsAreEqualByTheirElements) {
  mc_check_binary = 1;
  auto set_of = [](std::set<int> elements) {
    int h = valuation_set_new();
    valuation_set(h) = std::move(elements);
    return h;
  };
  struct Insert {
    std::function<void*(int)> insert;
    const char* what;
  };
  ABPDSStackList cells = nullptr;
  ValList vals = nullptr;
  const Insert inserts[] = {
      {[&](int h) -> void* { return ABPDSInsert2StackList(&cells, h); }, "stack list"},
      {[&](int h) -> void* { return PDSInsert2StackList(&vals, h); }, "value list"},
  };
  for (const Insert& in : inserts) {
    SCOPED_TRACE(in.what);
    stack_num = 0;
    const int first = set_of({1, 2});
    void* cell = in.insert(first);
    const int equal = set_of({2, 1});
    EXPECT_EQ(in.insert(equal), cell);
    EXPECT_FALSE(valuation_set_alive(equal));
    EXPECT_TRUE(valuation_set_alive(first));
    EXPECT_EQ(in.insert(first), cell);  // its own handle is no copy: kept
    EXPECT_TRUE(valuation_set_alive(first));
    const int other = set_of({1, 2, 3});
    EXPECT_NE(in.insert(other), cell);
    EXPECT_TRUE(valuation_set_alive(other));
    EXPECT_EQ(stack_num, 2);
  }
  EXPECT_EQ(abpdsValList, nullptr);
  // The stack list owns its sets in these modes.
  std::vector<Name> handles = symbols(cells);
  ABPDSDestoryStackList(cells);
  for (Name h : handles) EXPECT_FALSE(valuation_set_alive(h));
  deleteVal(vals);
}

// ---- head tables ------------------------------------------------------------------------

TEST_F(AbpdsTest, HeadHashesWrapAt32Bits) {
  EXPECT_EQ(compute_hash_value(3, 5), 59u);
  EXPECT_EQ(compute_hash_value(65536, 0), 0u);
  EXPECT_EQ(compute_hash_value(0, 65536), 0u);
  EXPECT_EQ(compute_hash_value(65537, 1), 131075u);  // 2^32 + 2^17 + 1 + 2
}

TEST_F(AbpdsTest, HeadsCompareByStateThenStack) {
  struct Case {
    Name s1, k1, s2, k2;
    int sign;
  };
  const Case cases[] = {
      {1, 9, 2, 0, 1},  {2, 0, 1, 9, -1}, {1, 1, 1, 2, 1},
      {1, 2, 1, 1, -1}, {4, 4, 4, 4, 0},  {-2147483647, 0, 2147483647, 0, 1},
  };
  for (const Case& c : cases) {
    ABPDSHeadStruct h1{c.s1, c.k1, 0, nullptr, nullptr};
    ABPDSHeadStruct h2{c.s2, c.k2, 0, nullptr, nullptr};
    EXPECT_EQ(ABPDS_head_compare(&h1, &h2), c.sign) << c.s1 << "," << c.k1 << " " << c.s2;
  }
}

TEST_F(AbpdsTest, The769thHeadDoublesTheTableAndKeepsEveryChainInOrder) {
  ABPDSHeadTable table = ABPDS_head_table_empty();
  std::vector<ABPDSHead> heads;
  // Few states and stacks, so that chains hold many heads.
  auto make = [&](int k) { return ABPDS_head_create(k % 37, k / 37); };
  for (int k = 0; k < 768; k++) heads.push_back(ABPDS_head_table_insert(table, make(k)));
  ASSERT_EQ(table->size, 1024);
  ASSERT_EQ(table->fill, 768);
  std::vector<std::vector<ABPDSHead>> before(1024);
  for (long i = 0; i < 1024; i++) {
    for (ABPDSHead h = table->data[i]; h; h = h->next) before[static_cast<size_t>(i)].push_back(h);
  }
  ABPDSHead last = ABPDS_head_table_insert(table, make(768));
  heads.push_back(last);
  EXPECT_EQ(table->size, 2048);
  EXPECT_EQ(table->mask, 2047);
  EXPECT_EQ(table->fill, 769);
  for (ABPDSHead h : heads) {
    EXPECT_EQ(ABPDS_head_find(table, h->state, h->stack), h);
    EXPECT_EQ(h->hash, compute_hash_value(h->state, h->stack));
  }
  for (long i = 0; i < 2048; i++) {
    for (ABPDSHead h = table->data[i]; h && h->next; h = h->next) {
      EXPECT_EQ(ABPDS_head_compare(h, h->next), -1);
    }
  }
  // Chain i split into i and i + 1024 by one more bit, each keeping its order.
  for (long i = 0; i < 1024; i++) {
    std::vector<ABPDSHead> low, high;
    for (ABPDSHead h = table->data[i]; h; h = h->next) {
      if (h != last) low.push_back(h);
    }
    for (ABPDSHead h = table->data[i + 1024]; h; h = h->next) {
      if (h != last) high.push_back(h);
    }
    std::vector<ABPDSHead> expect_low, expect_high;
    for (ABPDSHead h : before[static_cast<size_t>(i)]) {
      ((h->hash & 1024) ? expect_high : expect_low).push_back(h);
    }
    EXPECT_EQ(low, expect_low) << "chain " << i;
    EXPECT_EQ(high, expect_high) << "chain " << i;
  }
  ABPDS_head_table_delete(table);
}

TEST_F(AbpdsTest, ADuplicateHeadIsReleasedWithItsRecords) {
  ABPDSHeadTable table = ABPDS_head_table_empty();
  ABPDSHead present = ABPDS_head_table_insert(table, ABPDS_head_create(3, 4));
  // The twin carries a rule record that another table made.
  ABPDSHeadTable other = ABPDS_head_table_empty();
  ABPDSTransition t = rule("p", "x", {{"q", "a"}}, EQUAL);
  ABPDSAppend2TransListFWD(other, t);
  ABPDSHead carrier = ABPDS_head_find(other, n("p"), n("x"));
  ABPDSHead twin = ABPDS_head_create(3, 4);
  twin->rules = carrier->rules;
  carrier->rules = nullptr;
  const long baseline = memory_current;
  EXPECT_EQ(ABPDS_head_table_insert(table, twin), present);
  EXPECT_EQ(memory_current, baseline - static_cast<long>(sizeof(ABPDSRuleStruct)));
  drop(other, {t});
  EXPECT_EQ(table->fill, 1);
  EXPECT_EQ(ABPDS_head_find(table, 4, 3), nullptr);
  EXPECT_EQ(ABPDS_head_find(nullptr, 3, 4), nullptr);
  ABPDS_head_table_delete(table);
}

// ---- filing ----------------------------------------------------------------------------

TEST_F(AbpdsTest, ForwardFilingPrependsUnderTheLeftSide) {
  ABPDSHeadTable table = ABPDS_head_table_empty();
  ABPDSTransition t1 = rule("p", "x", {{"q", "a"}}, EQUAL);
  ABPDSTransition t2 = rule("p", "x", {{"r", "b", "c"}}, EQUAL);
  ABPDSTransition t3 = rule("q", "x", {{"p", "x"}}, EQUAL);
  for (ABPDSTransition t : {t1, t2, t3}) ABPDSAppend2TransListFWD(table, t);
  ABPDSAppend2TransListFWD(table, nullptr);
  EXPECT_EQ(filed(table, "p", "x"), (std::vector<ABPDSTransition>{t2, t1}));
  EXPECT_EQ(filed(table, "q", "x"), (std::vector<ABPDSTransition>{t3}));
  EXPECT_EQ(filed(table, "q", "a"), (std::vector<ABPDSTransition>{}));
  EXPECT_EQ(abpds_trans_num, 3);
  drop(table, {t1, t2, t3});
}

TEST_F(AbpdsTest, BackwardFilingGivesEachDistinctHeadOneRecord) {
  ABPDSHeadTable table = ABPDS_head_table_empty();
  // The first two members share a head; a later one has its own.
  ABPDSTransition t1 = rule("p", "x", {{"q", "a"}, {"q", "a", "b"}, {"r", "c"}, {"q", "a"}});
  ABPDSTransition t2 = rule("s", "y", {{"r", "c"}, {"q", "a"}});
  ABPDSAppend2TransList(table, t1);
  ABPDSAppend2TransList(table, t2);
  ABPDSAppend2TransList(table, nullptr);
  EXPECT_EQ(filed(table, "q", "a"), (std::vector<ABPDSTransition>{t2, t1}));
  EXPECT_EQ(filed(table, "r", "c"), (std::vector<ABPDSTransition>{t2, t1}));
  EXPECT_EQ(filed(table, "p", "x"), (std::vector<ABPDSTransition>{}));
  EXPECT_EQ(table->fill, 2);
  EXPECT_EQ(abpds_trans_num, 0);
  // The strict variant appends.
  ABPDSTransition t3 = rule("u", "z", {{"r", "c"}, {"v", "d"}});
  EXPECT_EQ(ABPDSStrictAppend2TransList(table, t3), 1);
  EXPECT_EQ(filed(table, "r", "c"), (std::vector<ABPDSTransition>{t2, t1, t3}));
  EXPECT_EQ(filed(table, "v", "d"), (std::vector<ABPDSTransition>{t3}));
  drop(table, {t1, t2, t3});
}

TEST_F(AbpdsTest, FilingPrintsTheTransitionWhenAsked) {
  struct Case {
    int verbose, debug;
    bool prints;
  };
  for (Case c : {Case{0, 0, false}, Case{2, 0, false}, Case{3, 0, true}, Case{0, 1, true}}) {
    SCOPED_TRACE(c.verbose * 10 + c.debug);
    mc_verbose = c.verbose;
    isdebug = c.debug;
    ABPDSHeadTable table = ABPDS_head_table_empty();
    ABPDSTransition t = rule("p", "x", {{"q", "y", "z"}, {"r", "w"}});
    testing::internal::CaptureStdout();
    ABPDSAppend2TransListFWD(table, t);
    ABPDSAppend2TransList(table, t);
    const std::string line = "<p,x> --> {<q,y z><r,w>}\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.prints ? line + line : "");
    drop(table, {t});
  }
}

/// A transition written out, so that a case can change one piece of it.
struct Shape {
  Name from, stack;
  Relation rel;
  Name var;
  DdNode bdd;
  struct M {
    Name state;
    int index, aux;
    Name stack1, stack2;
  };
  std::vector<M> members;
  struct L {
    Name state;
    DdNode binding;
    int index;
  };
  std::vector<L> labels;

  ABPDSTransition build() const {
    ABPDSRightSideofTransition first = nullptr;
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
      ABPDSRightSideofTransition m =
          ABPDSInitRightSideofTransition(it->state, it->index, it->stack1, it->stack2);
      if (it->index != 0) {
        m->aux.Binding = DdNode{it->aux};
      } else {
        m->aux.rel = it->aux;
      }
      m->next = first;
      first = m;
    }
    ABPDSTransition t = ABPDSCreateTransition(from, rel, stack, first);
    t->var = var;
    t->bdd = bdd;
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
      ABPDSTransLabel l = CreateABPDSTransLabel(it->state, it->binding, it->index);
      l->next = t->label;
      t->label = l;
    }
    return t;
  }
};

TEST_F(AbpdsTest, StrictFilingRefusesAnEqualTransition) {
  const Name p = n("p"), q = n("q"), r = n("r"), s = n("s"), x = n("x"), a = n("a"), b = n("b"),
             c = n("c"), v = n("v");
  // Bindings and BDDs are the two constants: the test compares handles only.
  const Shape stored{
      p, x, CONJ, 0, kTrue, {{q, 0, v, a, b}, {r, 1, 1, c, 0}}, {{q, kTrue, 1}, {r, kFalse, 2}}};
  struct Case {
    const char* what;
    std::function<void(Shape&)> change;
    bool refused;
  };
  const Case cases[] = {
      {"equal", [](Shape&) {}, true},
      {"members in another order", [](Shape& t) { std::swap(t.members[0], t.members[1]); }, true},
      {"a member repeated", [](Shape& t) { t.members.push_back(t.members[1]); }, true},
      {"another second symbol", [&](Shape& t) { t.members[0].stack2 = c; }, true},
      {"another variable", [&](Shape& t) { t.var = v; }, true},
      {"labels in another order", [](Shape& t) { std::swap(t.labels[0], t.labels[1]); }, true},
      {"an extra label differing only in state",
       [&](Shape& t) {
         t.labels.push_back({s, kTrue, 1});
       },
       true},
      {"another relation", [](Shape& t) { t.rel = TOP; }, false},
      {"another left state", [&](Shape& t) { t.from = q; }, false},
      {"another left symbol", [&](Shape& t) { t.stack = a; }, false},
      {"another bdd", [](Shape& t) { t.bdd = kFalse; }, false},
      {"no bdd", [](Shape& t) { t.bdd = DD_NONE; }, false},
      {"a member's index", [](Shape& t) { t.members[0].index = 2; }, false},
      {"a member's value", [&](Shape& t) { t.members[0].aux = 0; }, false},
      {"a member's binding", [](Shape& t) { t.members[1].aux = 0; }, false},
      {"a member's first symbol", [&](Shape& t) { t.members[1].stack1 = a; }, false},
      {"a member fewer", [](Shape& t) { t.members.pop_back(); }, false},
      {"a member more",
       [&](Shape& t) {
         t.members.push_back({s, 0, 0, a, 0});
       },
       false},
      {"a label's index", [](Shape& t) { t.labels[0].index = 3; }, false},
      {"a label's binding", [](Shape& t) { t.labels[1].binding = kTrue; }, false},
      {"a label's state", [&](Shape& t) { t.labels[0].state = s; }, false},
      {"a label fewer", [](Shape& t) { t.labels.pop_back(); }, false},
      {"an extra label with another binding",
       [&](Shape& t) {
         t.labels.push_back({q, kFalse, 1});
       },
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ABPDSHeadTable table = ABPDS_head_table_empty();
    ABPDSTransition old = stored.build();
    ASSERT_EQ(ABPDSStrictAppend2TransList(table, old), 1);
    Shape shape = stored;
    k.change(shape);
    const long baseline = memory_current;
    ABPDSTransition t = shape.build();
    const Name first_state = t->rightSide->state, first_stack = t->rightSide->stack1;
    const int result = ABPDSStrictAppend2TransList(table, t);
    EXPECT_EQ(result, k.refused ? 0 : 1);
    std::vector<ABPDSTransition> under_first;
    ABPDSHead h = ABPDS_head_find(table, first_state, first_stack);
    for (ABPDSRule rr = h ? h->rules : nullptr; rr; rr = rr->next) under_first.push_back(rr->rule);
    if (k.refused) {
      EXPECT_EQ(memory_current, baseline);  // released
      EXPECT_EQ(under_first, (std::vector<ABPDSTransition>{old}));
      drop(table, {old});
    } else {
      EXPECT_EQ(under_first.back(), t);
      drop(table, {old, t});
    }
  }
}

TEST_F(AbpdsTest, StrictFilingSkipsBlankedRecords) {
  ABPDSHeadTable table = ABPDS_head_table_empty();
  ABPDSTransition old = rule("p", "x", {{"q", "a"}});
  ASSERT_EQ(ABPDSStrictAppend2TransList(table, old), 1);
  RemoveHeadTable(table, old);
  ABPDSTransition twin = rule("p", "x", {{"q", "a"}});
  EXPECT_EQ(ABPDSStrictAppend2TransList(table, twin), 1);
  EXPECT_EQ(filed(table, "q", "a"), (std::vector<ABPDSTransition>{nullptr, twin}));
  drop(table, {old, twin});
}

TEST_F(AbpdsTest, RemovingBlanksOnlyTheFirstRecordOfTheTransition) {
  ABPDSHeadTable table = ABPDS_head_table_empty();
  ABPDSTransition t = rule("p", "x", {{"q", "a"}, {"r", "b"}, {"q", "a", "c"}});
  ABPDSTransition u = rule("p", "y", {{"q", "a"}});
  ABPDSAppend2TransList(table, t);
  ABPDSAppend2TransList(table, u);
  ABPDSAppend2TransList(table, t);
  ASSERT_EQ(filed(table, "q", "a"), (std::vector<ABPDSTransition>{t, u, t}));
  ASSERT_EQ(filed(table, "r", "b"), (std::vector<ABPDSTransition>{t, t}));
  RemoveHeadTable(table, t);
  EXPECT_EQ(filed(table, "q", "a"), (std::vector<ABPDSTransition>{nullptr, u, t}));
  EXPECT_EQ(filed(table, "r", "b"), (std::vector<ABPDSTransition>{nullptr, t}));
  // A member's head that was never filed is made, empty.
  ABPDSTransition w = rule("p", "z", {{"s", "d"}});
  RemoveHeadTable(table, w);
  ABPDSHead made = ABPDS_head_find(table, n("s"), n("d"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->rules, nullptr);
  // The collections skip blanked records.
  ABPDSRightSideofTransition* sides = ABPDSFindRightSide(table, n("q"), n("a"));
  ASSERT_EQ(rightSideListLength, 2);
  EXPECT_EQ(sides[0], u->rightSide);
  EXPECT_EQ(sides[1], t->rightSide);
  RemoveHeadTable(table, u);
  ABPDSFindOneRightSide(table, n("q"), n("a"));
  EXPECT_EQ(rightSideListLength, 1);
  RemoveHeadTable(table, t);
  ABPDSFindOneRightSide(table, n("q"), n("a"));
  EXPECT_EQ(rightSideListLength, 0);
  drop(table, {t, u, w});
}

TEST_F(AbpdsTest, RightSidesAreCollectedIntoOneGrowingArray) {
  ABPDSHeadTable table = ABPDS_head_table_empty();
  std::vector<ABPDSTransition> rules;
  for (int i = 0; i < 45; i++) {
    rules.push_back(rule("p", ("x" + std::to_string(i)).c_str(), {{"q", "a"}}));
    ABPDSAppend2TransList(table, rules.back());
  }
  ABPDSRightSideofTransition* sides = ABPDSFindRightSide(table, n("q"), n("a"));
  ASSERT_EQ(rightSideListLength, 45);
  EXPECT_EQ(rightSideListLengthMax, 60);
  for (int i = 0; i < 45; i++) EXPECT_EQ(sides[i], rules[static_cast<size_t>(44 - i)]->rightSide);
  ABPDSRightSideofTransition* again = ABPDSFindRightSide(table, n("q"), n("a"));
  EXPECT_EQ(again, sides);
  EXPECT_EQ(rightSideListLengthMax, 60);
  EXPECT_EQ(ABPDSFindRightSide(table, n("q"), n("b")), nullptr);
  EXPECT_EQ(rightSideListLength, 0);
  EXPECT_EQ(ABPDSFindRightSide(nullptr, n("q"), n("a")), nullptr);
  ABPDSFindOneRightSide(table, n("q"), n("a"));
  EXPECT_EQ(rightSideListLength, 1);
  ABPDSFindOneRightSide(table, n("p"), n("a"));
  EXPECT_EQ(rightSideListLength, 0);
  drop(table, rules);
}

// ---- accepting states ---------------------------------------------------------------------

/// The height of `tree`, checking every balance on the way; -1 when one is wrong.
int checked_height(ABPDSAcceptingStateList tree) {
  if (!tree) return 0;
  const int l = checked_height(tree->left), r = checked_height(tree->right);
  if (l < 0 || r < 0 || r - l != tree->bal || r - l < -1 || r - l > 1) return -1;
  return std::max(l, r) + 1;
}

void in_order(ABPDSAcceptingStateList tree, std::vector<Name>* out) {
  if (!tree) return;
  in_order(tree->left, out);
  out->push_back(tree->state);
  in_order(tree->right, out);
}

TEST_F(AbpdsTest, TheAcceptingTreeStaysSortedAndBalanced) {
  std::vector<Name> ascending, descending, zigzag;
  for (int i = 1; i <= 40; i++) ascending.push_back(i);
  for (int i = 40; i >= 1; i--) descending.push_back(i);
  for (int i = 0; i < 40; i++) zigzag.push_back((i * 17) % 41 + 1);  // scattered, all distinct
  struct Case {
    const char* what;
    std::vector<Name> order;
    Name root;  ///< 0: not checked
  };
  const Case cases[] = {
      {"ascending", ascending, 0},   {"descending", descending, 0}, {"zigzag", zigzag, 0},
      {"left-right", {3, 1, 2}, 2},  {"right-left", {1, 3, 2}, 2},  {"left-left", {3, 2, 1}, 2},
      {"right-right", {1, 2, 3}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ABPDSAcceptingStateList tree = nullptr;
    for (Name s : c.order) ABPDSAppend2AcceptingStateList(&tree, s, DD_NONE);
    EXPECT_FALSE(ABPDSAppend2AcceptingStateList(&tree, c.order[0], DD_NONE));
    std::vector<Name> walk;
    in_order(tree, &walk);
    std::vector<Name> sorted = c.order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(walk, sorted);
    const int h = checked_height(tree);
    EXPECT_GT(h, 0);
    int bound = 0;  // floor(log2 n) + 2 covers the AVL height bound up to 40 nodes
    while ((1 << bound) <= static_cast<int>(c.order.size())) bound++;
    EXPECT_LE(h, bound + 1);
    if (c.root) {
      EXPECT_EQ(tree->state, c.root);
    }
    ABPDSDestoryAcceptingStateList(tree);
  }
  ABPDSAcceptingStateList tree = nullptr;
  EXPECT_TRUE(ABPDSAppend2AcceptingStateList(&tree, 5, DD_NONE));
  EXPECT_TRUE(ABPDSAppend2AcceptingStateList(&tree, 6, DD_NONE));
  EXPECT_FALSE(ABPDSAppend2AcceptingStateList(&tree, 4, DD_NONE));
  ABPDSDestoryAcceptingStateList(tree);
}

TEST_F(AbpdsTest, AStrangeBalanceIsFatal) {
  ABPDSAcceptingStateList tree = nullptr;
  ABPDSAppend2AcceptingStateList(&tree, 1, DD_NONE);
  tree->bal = 2;
  EXPECT_EXIT(ABPDSAppend2AcceptingStateList(&tree, 2, DD_NONE), testing::ExitedWithCode(1),
              "error: name_bal_insert: strange bal value; can't happen\\?\\?");
  tree->bal = 0;
  ABPDSDestoryAcceptingStateList(tree);
}

TEST_F(AbpdsTest, AcceptingAgainReplacesAndReleasesTheBdd) {
  deleteParams(createParam(n("x"), 0, nullptr));
  for (const char* v : {"v0", "v1", "v2", "v3"}) {
    abpdsValList = valuation_cell_new(n(v), abpdsValList);
  }
  abpdsValNum = 4;
  init_CTL_BDD_Manager();
  ASSERT_EQ(step_length, 2);
  DdNode f = dd_and(CTLBDDMgr, bddValVar[0], bddValVar[1]);
  DdNode g = dd_or(CTLBDDMgr, bddValVar[0], bddValVar[1]);
  ABPDSAcceptingStateList tree = nullptr;
  ABPDSAppend2AcceptingStateList(&tree, n("p"), f);
  dd_collect_garbage(CTLBDDMgr);
  const long with_both = dd_live_nodes(CTLBDDMgr);
  EXPECT_FALSE(ABPDSAppend2AcceptingStateList(&tree, n("p"), g));
  EXPECT_EQ(tree->Binding, g);
  dd_collect_garbage(CTLBDDMgr);
  const long with_g = dd_live_nodes(CTLBDDMgr);
  EXPECT_LT(with_g, with_both);
  // The node answers with its BDD in CTPL runs.
  mc_CTPL = 1;
  EXPECT_EQ(ABPDSCheckStateAcceptiness(tree, n("p"), 0), g);
  testing::internal::CaptureStdout();
  printAcceptingState(tree);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "p01 1\n1- 1\n;");
  ABPDSDestoryAcceptingStateList(tree);
  dd_collect_garbage(CTLBDDMgr);
  EXPECT_LT(dd_live_nodes(CTLBDDMgr), with_g);
}

TEST_F(AbpdsTest, AcceptanceFallsBackOnlyToKeysMadeForAStateAndASymbol) {
  ABPDSAcceptingStateList tree = nullptr;
  ABPDSAppend2AcceptingStateList(&tree, n("p"), kFalse);
  ABPDSAppend2AcceptingStateList(&tree, n("qa"), kTrue, true);
  ABPDSAppend2AcceptingStateList(&tree, n("xy"), kTrue);  // a state spelt like x then y
  ABPDSAppend2AcceptingStateList(&tree, n("u"), DD_NONE);
  struct Case {
    const char* state;
    const char* stack;
    int binary, ctpl;
    DdNode answer;
  };
  const Case cases[] = {
      {"p", "a", 0, 0, kTrue},       {"p", nullptr, 0, 0, kTrue}, {"p", "a", 0, 1, kFalse},
      {"q", "a", 0, 0, kTrue},       {"q", "a", 0, 1, kTrue},     {"q", "b", 0, 0, DD_NONE},
      {"q", nullptr, 0, 0, DD_NONE}, {"q", "a", 1, 0, DD_NONE},   {"x", "y", 0, 0, DD_NONE},
      {"u", "a", 0, 0, kTrue},       {"u", "a", 0, 1, DD_NONE},   {"r", "s", 0, 1, DD_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + "," + (c.stack ? c.stack : "0") + " binary " +
                 std::to_string(c.binary) + " ctpl " + std::to_string(c.ctpl));
    mc_check_binary = c.binary;
    mc_CTPL = c.ctpl;
    EXPECT_EQ(ABPDSCheckStateAcceptiness(tree, n(c.state), c.stack ? n(c.stack) : 0), c.answer);
  }
  ABPDSDestoryAcceptingStateList(tree);
}

// Answers are remembered per pair, so a later insertion must be seen, and the
// key of a pair is interned at its first question as without the answers.
TEST_F(AbpdsTest, AcceptanceAnswersFollowTheTreeAndKeepTheNameOrder) {
  ABPDSAcceptingStateList tree = nullptr;
  ABPDSAppend2AcceptingStateList(&tree, n("p"), kTrue);
  const Name q = n("q"), a = n("a");
  const long before = name_globals_used;
  EXPECT_EQ(ABPDSCheckStateAcceptiness(tree, q, a), DD_NONE);
  const long after_first = name_globals_used;
  EXPECT_EQ(after_first, before + 1);  // "qa" interned by the first question
  EXPECT_EQ(ABPDSCheckStateAcceptiness(tree, q, a), DD_NONE);
  EXPECT_EQ(name_globals_used, after_first);
  ABPDSAppend2AcceptingStateList(&tree, n("qa"), kTrue, true);
  EXPECT_EQ(ABPDSCheckStateAcceptiness(tree, q, a), kTrue);
  ABPDSDestoryAcceptingStateList(tree);
  // A new tree after the release answers afresh.
  tree = nullptr;
  ABPDSAppend2AcceptingStateList(&tree, n("r"), kTrue);
  EXPECT_EQ(ABPDSCheckStateAcceptiness(tree, q, a), DD_NONE);
  ABPDSDestoryAcceptingStateList(tree);
}

// ---- printing ---------------------------------------------------------------------------

TEST_F(AbpdsTest, TransitionsPrintTheirMembersWithoutSeparators) {
  struct Case {
    int binary;
    const char* text;
  };
  const Case cases[] = {
      {0, "<p,x> --> {<q,a b><[q,v],a b><r,a><[r,v],c><s,*>}\n"},
      {1, "<p,%x> --> {<q,%a %b><[q,%v],%a %b><r,%a><[r,%v],%c><s,0>}\n"},
  };
  const Name v = n("v");
  for (const Case& c : cases) {
    mc_check_binary = c.binary;
    ABPDSTransition t = rule("p", "x",
                             {{"q", "a", "b"},
                              {"q", "a", "b", 0, v},
                              {"r", "a"},
                              {"r", "c", nullptr, 0, v},
                              {"s", "*"}});
    std::string expect = c.text;
    for (const char* name : {"x", "a", "b", "c", "v"}) {
      const std::string key = std::string("%") + name;
      for (size_t at; (at = expect.find(key)) != std::string::npos;) {
        expect.replace(at, key.size(), std::to_string(n(name)));
      }
    }
    testing::internal::CaptureStdout();
    ABPDSPrintTransition(t);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expect);
    ABPDSDestoryTransition(t);
  }
}

TEST_F(AbpdsTest, AcceptingStatesPrintInPreOrder) {
  ABPDSAcceptingStateList tree = nullptr;
  for (const char* s : {"p", "q", "r", "s"}) ABPDSAppend2AcceptingStateList(&tree, n(s), DD_NONE);
  testing::internal::CaptureStdout();
  printAcceptingState(tree);
  ABPDSDisplay(&mc_abpds);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "q;p;r;s;");
  ABPDSDestoryAcceptingStateList(tree);
}

// ---- release ---------------------------------------------------------------------------

TEST_F(AbpdsTest, DestroyingTwiceIsHarmlessAndTheResetGivesAllMemoryBack) {
  for (const char* s : {"sharp", "p", "q", "r", "a", "b", "c"}) n(s);
  const long baseline = memory_current;
  mc_abpds = ABPDSInitial();
  mc_abpds.startState = n("p");
  name_stack_push(&mc_abpds.startStack, sharp, DD_NONE);
  name_stack_push(&mc_abpds.startStack, n("a"), DD_NONE);
  for (const char* s : {"p", "q", "r"}) ABPDSInsert2StateList(&mc_abpds.ctrlList, n(s));
  for (const char* s : {"a", "b", "c"}) ABPDSInsert2StackList(&mc_abpds.stackList, n(s));
  for (const char* s : {"q", "r"}) ABPDSInsert2StateList(&abpdsStatesList, n(s));
  backup_stack.insert(n("b"));
  for (ABPDSTransition t :
       {rule("p", "a", {{"q", "b", "c"}}), rule("q", "b", {{"r", "a"}, {"p", "c"}})}) {
    t->next = mc_abpds.trans;
    mc_abpds.trans = t;
    t->label = CreateABPDSTransLabel(n("q"), kTrue, 1);
    ABPDSAppend2TransListFWD(mc_abpds.transList, t);
  }
  ABPDSAppend2AcceptingStateList(&mc_abpds.acceptingStateList, n("q"), DD_NONE);
  ABPDSAppend2AcceptingStateList(&mc_abpds.acceptingStateList, n("r"), DD_NONE);
  ABPDSFindRightSide(mc_abpds.transList, n("p"), n("a"));
  ASSERT_NE(rightSideList, nullptr);

  ABPDSDestory(&mc_abpds);
  ABPDSDestory(&mc_abpds);
  EXPECT_EQ(mc_abpds.startState, n("p"));
  EXPECT_EQ(mc_abpds.startStack, nullptr);
  EXPECT_EQ(mc_abpds.ctrlList, nullptr);
  EXPECT_EQ(mc_abpds.stackList, nullptr);
  EXPECT_EQ(mc_abpds.acceptingStateList, nullptr);
  EXPECT_EQ(mc_abpds.transList, nullptr);
  EXPECT_EQ(mc_abpds.trans, nullptr);

  abpds_reset();
  EXPECT_EQ(mc_abpds.startState, 0);
  EXPECT_EQ(state_num, 0);
  EXPECT_EQ(stack_num, 0);
  EXPECT_EQ(abpds_trans_num, 0);
  EXPECT_EQ(rightSideList, nullptr);
  EXPECT_EQ(rightSideListLengthMax, 0);
  EXPECT_EQ(abpdsStatesList, nullptr);
  EXPECT_TRUE(backup_stack.empty());
  // The symbols offered to the value domain are the domain's to release.
  valuation_reset();
  EXPECT_EQ(memory_current, baseline);
}

}  // namespace
