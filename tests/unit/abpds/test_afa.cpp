// test_afa.cpp: alternating finite automata: insertion with subsumption and
// the worklist it keeps, the transition being processed, the bindings of
// saturation steps, the level-blind comparison of tables, membership,
// listings and release.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "abpds/abpds.h"
#include "abpds/afa.h"
#include "abpds/formula.h"
#include "abpds/product.h"
#include "base/common.h"
#include "core/ftree.h"
#include "core/mcheck.h"
#include "core/model_fixture.h"
#include "core/name.h"
#include "core/valuation.h"
#include "dd/dd.h"

namespace {

// Looking a head up again with n("p") works only because the same text yields the same Name each
// time; the helpers below create names afresh rather than carrying them along.
Name n(const std::string& text) { return name_create(text.c_str()); }

// The automata of these tests are written as "p a[B] 1 -> q[B]:2 F:0": source,
// symbol with an optional binding label, level, then the targets as state
// with an optional binding label and their level. "F" is the final state.
class AfaTest : public testing::Test {
 protected:
  // The order matters: Names are numbers into the table that name_global_empty clears, so the
  // variables, the values and the automaton with its final state are all made after it. The labels
  // need the manager that init_CTL_BDD_Manager sets up from the variables and values.
  void SetUp() override {
    if (!common_strbuf) common_resource_init();
    testutil::reset_run_state();
    afa_reset();
    name_global_empty();
    // Two variables over four values: x owns the first two bits.
    deleteParams(createParam(n("y"), 0, nullptr));
    deleteParams(createParam(n("x"), 0, nullptr));
    // Each new cell gets the list so far as its rest, so counting down leaves v0 in front,
    // followed by v1, v2 and v3.
    for (int i = 3; i >= 0; i--) {
      abpdsValList = valuation_cell_new(n("v" + std::to_string(i)), abpdsValList);
    }
    // Has to agree with the length of the list built above. Four values take two bits, so x and y
    // together use four.
    abpdsValNum = 4;
    init_CTL_BDD_Manager();
    label("-", DD_NONE);
    // The map owns one reference per entry, which TearDown gives back. The two shared sets are
    // therefore referenced here, while the results of build_var_bdd, dd_or, dd_and and dd_not
    // below are stored as they come.
    label("full", dd_ref(CTLFullset));
    label("empty", dd_ref(CTLEmptyset));
    for (const char* var : {"x", "y"}) {
      for (int i = 0; i < 4; i++) {
        label(std::string(var) + std::to_string(i),
              build_var_bdd(n(var), n("v" + std::to_string(i))));
      }
    }
    label("x0|x1", dd_or(CTLBDDMgr, bdd("x0"), bdd("x1")));
    label("x1&y2", dd_and(CTLBDDMgr, bdd("x1"), bdd("y2")));
    label("x1&y0", dd_and(CTLBDDMgr, bdd("x1"), bdd("y0")));
    label("!x0", dd_not(CTLBDDMgr, bdd("x0")));
    afa = AFAInit();
  }
  // The automaton goes first because its transitions hold references of their own. The labels
  // follow while the manager they were built in is still in place, and only then is the run state
  // reset.
  void TearDown() override {
    afa_reset();
    // This also runs for the "-" entry, so dd_deref is called with DD_NONE here, as it is for
    // every token without a binding in make.
    for (auto& [text, b] : labels) dd_deref(CTLBDDMgr, b);
    labels.clear();
    testutil::reset_run_state();
  }

  void label(const std::string& text, DdNode b) { labels[text] = b; }
  // Returns a borrowed diagram: the reference stays with the map, so a caller that hands it on to
  // a transition or a rule wraps it in dd_ref.
  DdNode bdd(const std::string& text) {
    EXPECT_TRUE(labels.count(text)) << text;
    return labels[text];
  }
  // Works because equal functions are the same node in the manager: merging the bindings x0 and x1
  // must give the very node that dd_or gave in SetUp, which prints as "x0|x1". A node without a
  // label prints as "#" and its id, so a failing comparison still shows something.
  std::string label_of(DdNode b) {
    for (auto& [text, l] : labels) {
      if (l == b) return text;
    }
    return "#" + std::to_string(b.id);
  }

  /// "q[B]:2" into its parts; the binding comes referenced.
  void parse_state(const std::string& token, Name* state, DdNode* b, int* level) {
    // The level is cut off before the binding is looked for, so that the closing bracket is the
    // last character. For "q[x0]:2" the level is 2 and "q[x0]" remains; the bracket is at 1, and 5
    // - 1 - 2 = 2 characters from position 2 give "x0". Without a colon the level is 0.
    std::string s = token;
    *level = 0;
    if (size_t colon = s.rfind(':'); colon != std::string::npos) {
      *level = std::stoi(s.substr(colon + 1));
      s = s.substr(0, colon);
    }
    *b = DD_NONE;
    if (size_t open = s.find('['); open != std::string::npos) {
      *b = dd_ref(bdd(s.substr(open + 1, s.size() - open - 2)));
      s = s.substr(0, open);
    }
    *state = s == "F" ? afa.finalState : n(s);
  }

  // Builds a transition that is in no table yet; the caller either inserts it or deletes it. "F"
  // is resolved through afa.finalState, so afa must be initialised by then.
  AFATransition make(const std::string& text) {
    std::istringstream in(text);
    std::string from, symbol, level, arrow, target;
    in >> from >> symbol >> level >> arrow;
    EXPECT_EQ(arrow, "->") << text;
    std::vector<std::string> targets;
    while (in >> target) targets.push_back(target);
    AFARightSideofTransition rs = nullptr;
    // Each target is created with the rest of the list as its tail, so going from the last to the
    // first leaves them in the order written.
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
      Name s;
      DdNode b;
      int l;
      parse_state(*it, &s, &b, &l);
      rs = AFAInitRightSideofTrans(s, l, b, rs);
    }
    Name p, a;
    DdNode b;
    int unused;
    parse_state(from, &p, &b, &unused);
    // A binding on the source state has no place in a transition, so its reference is returned
    // before b is reused for the symbol's binding.
    dd_deref(CTLBDDMgr, b);
    parse_state(symbol, &a, &b, &unused);
    // The reference held in b passes to the transition here, which is why make does not release
    // it.
    return AFACreateTrans(p, b, a, std::stoi(level), rs);
  }

  std::string state_text(Name s) { return s == afa.finalState ? "F" : name_globals_array[s]; }
  std::string binding_text(DdNode b) { return b == DD_NONE ? "" : "[" + label_of(b) + "]"; }
  // Writes a transition in the notation that make reads, so expectations can be given as the same
  // strings. Levels of targets are always printed: a target written "q" comes back as "q:0".
  std::string describe(AFATransition t) {
    std::string out = state_text(t->fromState) + " " + name_globals_array[t->inputStack] +
                      binding_text(t->Binding) + " " + std::to_string(t->index) + " ->";
    for (AFARightSideofTransition r = t->rightSide; r; r = r->next) {
      out += " " + state_text(r->state) + binding_text(r->Binding) + ":" + std::to_string(r->index);
    }
    return out;
  }

  // A head that does not exist and a head without transitions both give an empty list.
  std::vector<std::string> head_list(AFATransTable table, const char* state, const char* symbol) {
    std::vector<std::string> out;
    AFATransHead h = afatrans_head_table_find(table, n(state), n(symbol));
    for (AFATransition t = h ? h->rules : nullptr; t; t = t->next) out.push_back(describe(t));
    return out;
  }

  /// The worklist front first, checking that its links agree both ways and
  /// that exactly its members are marked queued.
  std::vector<std::string> worklist() {
    std::vector<std::string> out;
    AFATransition prev = nullptr;
    for (AFATransition t = afa.stack; t; prev = t, t = t->fwdStack) {
      EXPECT_TRUE(t->queued) << describe(t);
      EXPECT_EQ(t->bwdStack, prev) << describe(t);
      out.push_back(describe(t));
      // A wrongly linked list could lead back into itself; the limit turns an endless loop into a
      // failure. It is far above the handful of transitions these tests queue.
      if (out.size() > 1000) {
        ADD_FAILURE() << "the worklist runs in a circle";
        break;
      }
    }
    // Backward from the last element gives the same members.
    size_t back = 0;
    // prev is the last element after the forward walk. The bound lets the count go at most one
    // past the expected size, so a circle in the backward links ends as a mismatch instead of a
    // hang.
    for (AFATransition t = prev; t && back <= out.size(); t = t->bwdStack) back++;
    EXPECT_EQ(back, out.size());
    return out;
  }

  /// Runs steps: "take" takes the front of the worklist off, as the
  /// saturation does; anything else is a transition inserted into afa.
  void run(const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
      if (step == "take") {
        ASSERT_NE(afa.stack, nullptr);
        afa_unqueue(afa.stack);
      } else {
        // The insertion takes the transition over: it may keep it, merge it into a present one or
        // drop it, so run does not touch it afterwards.
        AFAAppend2TransList(afa.transList, make(step));
      }
    }
  }

  std::map<std::string, DdNode> labels;
};

using Lines = std::vector<std::string>;

// Each case compares both the head's list and the worklist, since an insertion can change one
// without the other: a subsumed transition must not be queued again, and a removed one must not
// stay queued.
TEST_F(AfaTest, InsertionSubsumesWithinAHead) {
  struct Case {
    const char* what;
    Lines steps;
    Lines head;   ///< the transitions of (p, a), newest first
    Lines queue;  ///< the worklist, front first
  };
  // Two results are easy to misread. After "p a 2 -> F:0" the survivor shows level 1, because the
  // level of the present transition is kept while its targets change. And "q:1" removes "q:1 r:1"
  // and "q:1 s:1" but leaves "q:1 t:1", which was the newest of the head when it arrived.
  const Case cases[] = {
      {"a new transition is queued in front",
       {"p a 1 -> q:1", "p a 1 -> r:1"},
       {"p a 1 -> r:1", "p a 1 -> q:1"},
       {"p a 1 -> r:1", "p a 1 -> q:1"}},
      {"an equal transition leaves the table unchanged",
       {"p a 1 -> q:1 r:1", "take", "p a 1 -> r:1 q:1"},
       {"p a 1 -> q:1 r:1"},
       {}},
      {"two empty target sets are equal", {"p a 1 ->", "take", "p a 2 ->"}, {"p a 1 ->"}, {}},
      {"a final-state transition subsumes",
       {"p a 1 -> F:0", "take", "p a 1 -> q:1"},
       {"p a 1 -> F:0"},
       {}},
      {"a final-state transition absorbs the later ones of its binding",
       {"p a 1 -> q:1", "p a 1 -> r:1 s:1", "p a 1 -> t:1", "take", "take", "take", "p a 2 -> F:0"},
       {"p a 1 -> F:0"},
       {"p a 1 -> F:0"}},
      {"absorbing takes the later ones off the worklist",
       {"p a 1 -> q:1", "p a 1 -> r:1", "p a 2 -> F:0"},
       {"p a 1 -> F:0"},
       {"p a 1 -> F:0"}},
      {"the sole queued transition re-queued stays one element",
       {"p a 1 -> q:1", "p a 1 -> F:0"},
       {"p a 1 -> F:0"},
       {"p a 1 -> F:0"}},
      {"a more general present transition",
       {"p a 1 -> q:1", "take", "p a 1 -> q:1 r:1"},
       {"p a 1 -> q:1"},
       {}},
      {"an empty present target set is most general",
       {"p a 1 ->", "take", "p a 1 -> q:1"},
       {"p a 1 ->"},
       {}},
      {"a more general new one removes older ones but not the newest",
       {"p a 1 -> q:1 r:1", "p a 1 -> q:1 s:1", "p a 1 -> q:1 t:1", "p a 1 -> q:1"},
       {"p a 1 -> q:1", "p a 1 -> q:1 t:1"},
       {"p a 1 -> q:1", "p a 1 -> q:1 t:1"}},
      {"levels take part in inclusion",
       {"p a 1 -> q:2", "take", "p a 1 -> q:1 r:1"},
       {"p a 1 -> q:1 r:1", "p a 1 -> q:2"},
       {"p a 1 -> q:1 r:1"}},
      {"levels 2 then 1 keep 1 and re-queue",
       {"p a 2 -> q:2", "take", "p a 2 -> q:1"},
       {"p a 2 -> q:1"},
       {"p a 2 -> q:1"}},
      {"levels 1 then 2 keep 1", {"p a 2 -> q:1", "take", "p a 2 -> q:2"}, {"p a 2 -> q:1"}, {}},
      {"unrelated target sets are both kept",
       {"p a 1 -> q:1 r:1", "p a 1 -> q:1 s:1"},
       {"p a 1 -> q:1 s:1", "p a 1 -> q:1 r:1"},
       {"p a 1 -> q:1 s:1", "p a 1 -> q:1 r:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from an empty table and worklist. Names and labels are kept, so the
    // diagrams compared by label_of stay the same over all cases.
    afa_reset();
    afa = AFAInit();
    run(c.steps);
    EXPECT_EQ(head_list(afa.transList, "p", "a"), c.head);
    EXPECT_EQ(worklist(), c.queue);
  }
}

// With bindings, a change that only widens the binding must queue the transition again, because
// steps already taken from it covered fewer valuations: x0 joined with x1 is new, whereas x1
// joined into x0|x1 gives the same node and leaves the worklist empty.
TEST_F(AfaTest, InsertionWithBindings) {
  struct Case {
    const char* what;
    Lines steps;
    Lines head;
    Lines queue;
  };
  const Case cases[] = {
      {"equal targets merge the bindings and queue again",
       {"p a[x0] 1 -> q[x0]:1", "take", "p a[x1] 1 -> q[x0]:1"},
       {"p a[x0|x1] 1 -> q[x0]:1"},
       {"p a[x0|x1] 1 -> q[x0]:1"}},
      {"a binding already covered changes nothing",
       {"p a[x0|x1] 1 -> q:1", "take", "p a[x1] 1 -> q:1"},
       {"p a[x0|x1] 1 -> q:1"},
       {}},
      {"inclusion only compares equal bindings",
       {"p a[x0] 1 -> q:1", "take", "p a[x1] 1 -> q:1 r:1"},
       {"p a[x1] 1 -> q:1 r:1", "p a[x0] 1 -> q:1"},
       {"p a[x1] 1 -> q:1 r:1"}},
      {"a final-state transition absorbs only its own binding",
       {"p a[x1] 1 -> q:1", "p a[x0] 1 -> r:1", "p a[x0] 1 -> s:1", "take", "take", "take",
        "p a[x0] 2 -> F:0"},
       {"p a[x0] 1 -> F:0", "p a[x1] 1 -> q:1"},
       {"p a[x0] 1 -> F:0"}},
      {"a final-state transition subsumes only its own binding",
       {"p a[x0] 1 -> F:0", "take", "p a[x1] 1 -> q:1"},
       {"p a[x1] 1 -> q:1", "p a[x0] 1 -> F:0"},
       {"p a[x1] 1 -> q:1"}},
      {"targets differing in binding are not the same level apart",
       {"p a[x0] 2 -> q[x0]:2", "take", "p a[x0] 2 -> q[x1]:1"},
       {"p a[x0] 2 -> q[x1]:1", "p a[x0] 2 -> q[x0]:2"},
       {"p a[x0] 2 -> q[x1]:1"}},
      {"targets with equal bindings keep the smaller level",
       {"p a[x0] 2 -> q[y1]:2", "take", "p a[x0] 2 -> q[y1]:1"},
       {"p a[x0] 2 -> q[y1]:1"},
       {"p a[x0] 2 -> q[y1]:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    afa_reset();
    afa = AFAInit();
    run(c.steps);
    EXPECT_EQ(head_list(afa.transList, "p", "a"), c.head);
    EXPECT_EQ(worklist(), c.queue);
  }
}

TEST_F(AfaTest, WorklistStaysLinkedAcrossHeads) {
  // The "take" removes "p b 1 -> q:1 s:1", the last one inserted, which stays in the table. "r b 1
  // -> F:0" then replaces the targets of the queued r transition and moves it to the front, and
  // the two last steps put theirs before it. "p a 1 -> q:1 t:1" survives as the newest of its
  // head.
  run({"p a 1 -> q:1 t:1", "r b 1 -> q:1", "p b 1 -> q:1 s:1", "take", "r b 1 -> F:0",
       "p a 1 -> q:1", "p b 1 -> s:1"});
  EXPECT_EQ(worklist(),
            (Lines{"p b 1 -> s:1", "p a 1 -> q:1", "r b 1 -> F:0", "p a 1 -> q:1 t:1"}));
  // Taking off a middle, the last, the first and the sole element.
  afa_unqueue(afa.stack->fwdStack);
  EXPECT_EQ(worklist(), (Lines{"p b 1 -> s:1", "r b 1 -> F:0", "p a 1 -> q:1 t:1"}));
  // This is the third and last element, so only its predecessor's forward link has to change.
  afa_unqueue(afa.stack->fwdStack->fwdStack);
  EXPECT_EQ(worklist(), (Lines{"p b 1 -> s:1", "r b 1 -> F:0"}));
  afa_unqueue(afa.stack);
  EXPECT_EQ(worklist(), (Lines{"r b 1 -> F:0"}));
  // Taking a transition off the worklist leaves it in the table, so the pointer stays valid for
  // the second call and for the checks of its links.
  AFATransition last = afa.stack;
  afa_unqueue(last);
  afa_unqueue(last);  // not queued: nothing to do
  EXPECT_EQ(worklist(), (Lines{}));
  EXPECT_EQ(last->fwdStack, nullptr);
  EXPECT_EQ(last->bwdStack, nullptr);
}

// The two globals are kept valid in different ways. base may be redirected to the surviving
// transition or set to null, whereas the transition in afa_processing leaves the table and the
// worklist but stays allocated and marked dead until its holder deletes it.
TEST_F(AfaTest, InsertionKeepsTheProcessedTransitionValid) {
  enum Role { kBase, kProcessing };
  struct Case {
    const char* what;
    Lines before;      ///< inserted first; the oldest is the one under way
    const char* next;  ///< the insertion that removes it
    Role role;
    bool base_is_newest;  ///< afterwards base names the newest of the head
  };
  // Two transitions are needed beforehand because the newest of a head is not the one that
  // disappears: it is spared by inclusion, and a final-state transition takes its place. Only an
  // older one is really removed.
  const Case cases[] = {
      {"absorbed by a final-state transition, base moves to it",
       {"p a 1 -> q:1", "p a 1 -> r:1"},
       "p a 1 -> F:0",
       kBase,
       true},
      {"removed by a more general one, base is forgotten",
       {"p a 1 -> q:1 r:1", "p a 1 -> q:1 s:1"},
       "p a 1 -> q:1",
       kBase,
       false},
      {"the one being processed is only marked dead",
       {"p a 1 -> q:1 r:1", "p a 1 -> q:1 s:1"},
       "p a 1 -> q:1",
       kProcessing,
       false},
      {"the one being processed absorbed is only marked dead",
       {"p a 1 -> q:1", "p a 1 -> r:1"},
       "p a 1 -> F:0",
       kProcessing,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    afa_reset();
    afa = AFAInit();
    run(c.before);
    // The list runs from newest to oldest, so its last element is the first one inserted.
    AFATransition oldest = afatrans_head_table_find(afa.transList, n("p"), n("a"))->rules;
    while (oldest->next) oldest = oldest->next;
    // Taken before the insertion, to show later that a dead transition still has its targets and
    // bindings.
    const std::string oldest_text = describe(oldest);
    if (c.role == kBase) base = oldest;
    if (c.role == kProcessing) afa_processing = oldest;
    run({c.next});
    AFATransition newest = afatrans_head_table_find(afa.transList, n("p"), n("a"))->rules;
    // For base the old transition may already be released, so from here on it is compared by
    // address only; it is read just in the other role.
    for (AFATransition t = newest; t; t = t->next) EXPECT_NE(t, oldest);
    for (AFATransition t = afa.stack; t; t = t->fwdStack) EXPECT_NE(t, oldest);
    if (c.role == kBase) {
      EXPECT_EQ(base, c.base_is_newest ? newest : nullptr);
    } else {
      EXPECT_TRUE(oldest->dead);
      EXPECT_FALSE(oldest->queued);
      EXPECT_EQ(describe(oldest), oldest_text) << "still readable";
      // Once its processing ends, the saturation frees it, and only then.
      long bytes = sizeof(AFATransitionStruct);
      // Counted before the deletion, which releases the targets too. A transition with two targets
      // must give back one transition record and two target records, which shows that the
      // insertion had not released any part of it.
      for (AFARightSideofTransition r = oldest->rightSide; r; r = r->next)
        bytes += sizeof(AFARightSideStruct);
      afa_processing = nullptr;
      const long held = memory_current;
      AFADeleteTrans(oldest);
      EXPECT_EQ(held - memory_current, bytes);
    }
    // base is global and would otherwise carry a pointer from this case into the next one's reset.
    base = nullptr;
  }
}

// DD_NONE as the result has two readings: in plain CTL, where the transition has no binding, it is
// the normal answer, and with bindings it means that the rule does not apply.
TEST_F(AfaTest, BindingOfAStep) {
  struct Case {
    const char* what;
    Relation rel;
    const char* rule_bdd;  ///< R's restriction, "-" for none
    const char* aux;       ///< R's first member: a value (TOP) or a variable (VAREQU...)
    const char* from_stack;
    const char* binding;  ///< the AFA transition's
    const char* expected;
  };
  // TOP with v1 on x1&y2 fixes x to v1 and then drops x, leaving y2; on x0 no valuation has x
  // equal to v1, so nothing is left. VAREQU instead keeps what it learns: x equal to v1,
  // restricted by y0, gives x1&y0.
  const Case cases[] = {
      {"plain CTL: no binding whatever the rule", EQUAL, "x1", "v0", "v0", "-", "-"},
      {"plain CTL: no binding for EMPTY either", EMPTY, "x1", "v0", "v0", "-", "-"},
      {"EQUAL keeps the binding", EQUAL, "-", "v0", "v0", "x0", "x0"},
      {"EQUAL takes the rule's restriction", EQUAL, "x1", "v0", "v0", "x0", "x1"},
      {"EQUAL with an empty restriction does not apply", EQUAL, "empty", "v0", "v0", "x0", "-"},
      {"CONJ without restriction", CONJ, "-", "v0", "v0", "x0", "x0"},
      {"CONJ restricts", CONJ, "x0|x1", "v0", "v0", "x0", "x0"},
      {"CONJ to nothing does not apply", CONJ, "x1", "v0", "v0", "x0", "-"},
      {"TOP chooses a value and forgets it", TOP, "-", "v1", "v0", "x1&y2", "y2"},
      {"TOP over every valuation", TOP, "-", "v1", "v0", "full", "full"},
      {"TOP then restricts", TOP, "y0", "v1", "v0", "full", "y0"},
      {"TOP with a value the binding excludes", TOP, "-", "v1", "v0", "x0", "-"},
      {"EMPTY is the restriction", EMPTY, "x1", "v0", "v0", "x0", "x1"},
      {"VAREQU binds the variable to the symbol", VAREQU, "-", "x", "v1", "full", "x1"},
      {"VAREQU then restricts", VAREQU, "y0", "x", "v1", "full", "x1&y0"},
      {"VAREQU against the binding", VAREQU, "-", "x", "v1", "x0", "-"},
      {"VARNEQU negates the equality", VARNEQU, "-", "x", "v0", "full", "!x0"},
      {"VARNEQU against the binding", VARNEQU, "-", "x", "v0", "x0", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ABPDSRightSideofTransition m = ABPDSInitRightSideofTransition(n("q"), 0, n("v0"), 0);
    // The one field aux.rel holds a value for TOP and a variable for VAREQU and VARNEQU; the table
    // of cases fills it accordingly.
    m->aux.rel = n(c.aux);
    ABPDSTransition r = ABPDSCreateTransition(n("p"), c.rel, n(c.from_stack), m);
    r->var = n("x");
    r->bdd = dd_ref(bdd(c.rule_bdd));
    AFATransition t = AFACreateTrans(n("p"), dd_ref(bdd(c.binding)), n("v0"), 1, nullptr);
    // The result comes with a reference of its own, released below once its label has been
    // compared.
    DdNode got = Rel2BDD(r, t);
    EXPECT_EQ(label_of(got), c.expected);
    dd_deref(CTLBDDMgr, got);
    AFADeleteTrans(t);
    ABPDSDestoryTransition(r);
  }
}

TEST_F(AfaTest, TablesCompareByContentLevelBlind) {
  // A head that lands at or above bucket 1024 once a table has 2048.
  std::string high;
  // Bit 1024 of the hash is ignored by a mask of 1023 but used by a mask of 2047. A head whose low
  // ten bits are 5 is in bucket 5 of the small table and 1029 of the large one, so a comparison
  // that pairs buckets by number would miss it.
  for (int i = 0; high.empty(); i++) {
    std::string s = "h" + std::to_string(i);
    if (compute_hash_value(n(s), n("a")) & 1024) high = s;
  }
  struct Case {
    const char* what;
    Lines first;
    bool first_grown;  ///< the first table also holds 800 heads without transitions
    Lines second;
    int expected;
  };
  // The first case also shows that the 800 heads without transitions do not count as a difference,
  // and that the order of targets does not matter.
  const Case cases[] = {
      {"equal contents, 2048 and 1024 buckets",
       {"p a 1 -> q:1", high + " a 1 -> q:1 r:1", "p b 1 -> F:0"},
       true,
       {"p b 1 -> F:0", high + " a 1 -> r:1 q:1", "p a 1 -> q:1"},
       1},
      {"a difference in a head above bucket 1024",
       {"p a 1 -> q:1", high + " a 1 -> q:1 r:1"},
       true,
       {"p a 1 -> q:1", high + " a 1 -> q:1 s:1"},
       0},
      {"a head missing from the smaller table",
       {"p a 1 -> q:1", high + " a 1 -> q:1"},
       true,
       {"p a 1 -> q:1"},
       0},
      {"levels are ignored",
       {"p a 1 -> q:1 r:2", "p b 1 -> q:1"},
       false,
       {"p a 3 -> q:3 r:3", "p b 2 -> q:2"},
       1},
      {"a transition more in one list",
       {"p a 1 -> q:1", "p a 1 -> r:1"},
       false,
       {"p a 1 -> q:1"},
       0},
      {"bindings take part", {"p a[x0] 1 -> q:1"}, false, {"p a[x1] 1 -> q:1"}, 0},
      {"target bindings take part", {"p a 1 -> q[x0]:1"}, false, {"p a 1 -> q[x1]:1"}, 0},
      {"transitions from the final state are not compared",
       {"p a 1 -> q:1", "F a 0 -> F:0"},
       false,
       {"p a 1 -> q:1", "F a 0 -> q:1"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AFATransTable t1 = AFA_head_table_empty();
    AFATransTable t2 = AFA_head_table_empty();
    if (c.first_grown) {
      for (int i = 0; i < 800; i++) {
        afatrans_head_table_insert(t1, afatrans_head_create(n("pad" + std::to_string(i)), n("a")));
      }
      // Without the larger size the cases marked first_grown would compare two tables of equal
      // shape and prove nothing about differing bucket numbers.
      ASSERT_EQ(t1->size, 2048);
    }
    for (const std::string& s : c.first) AFAAppend2TransList(t1, make(s));
    for (const std::string& s : c.second) AFAAppend2TransList(t2, make(s));
    EXPECT_EQ(t2->size, 1024);
    // Set beforehand so that the check below sees the comparison itself put it back to 0.
    isomorphicChecking = 1;
    EXPECT_EQ(AFA_head_table_compare(t1, t2), c.expected);
    EXPECT_EQ(isomorphicChecking, 0);
    // Asked the other way round as well, since a head or transition that only one table has must
    // be noticed whichever table comes first.
    EXPECT_EQ(AFA_head_table_compare(t2, t1), c.expected);
    afatrans_head_table_delete(t1);
    afatrans_head_table_delete(t2);
    // The insertion is given only a table, and what it queues goes on the global worklist.
    // Deleting the tables must therefore take their transitions off it, or it would point to
    // released memory.
    EXPECT_EQ(afa.stack, nullptr);
  }
}

TEST_F(AfaTest, HeadTableDoublesKeepingEveryHead) {
  AFATransTable t = AFA_head_table_empty();
  std::vector<AFATransHead> heads;
  // 769 is one more than three quarters of 1024, and the table must have doubled by then.
  for (int i = 0; i < 769; i++) {
    heads.push_back(
        afatrans_head_table_insert(t, afatrans_head_create(n("s" + std::to_string(i)), n("a"))));
  }
  EXPECT_EQ(t->size, 2048);
  EXPECT_EQ(t->mask, 2047);
  EXPECT_EQ(t->fill, 769);
  for (int i = 0; i < 769; i++) {
    // The same pointers are expected, not just equal contents: doubling moves the heads to new
    // buckets but must not copy them, as others may hold them.
    EXPECT_EQ(afatrans_head_table_find(t, n("s" + std::to_string(i)), n("a")), heads[i]);
  }
  // The present head is returned and the new one released.
  const long before = memory_current;
  // The name s7 already exists, so the only memory taken here is the new head, and the unchanged
  // total shows that it was released.
  EXPECT_EQ(afatrans_head_table_insert(t, afatrans_head_create(n("s7"), n("a"))), heads[7]);
  EXPECT_EQ(memory_current, before);
  EXPECT_EQ(t->fill, 769);
  // Chains run from the largest pair down.
  for (long i = 0; i < t->size; i++) {
    for (AFATransHead h = t->data[i]; h; h = h->next) {
      EXPECT_EQ(static_cast<long>(h->hash & static_cast<unsigned long>(t->mask)), i);
      if (h->next) {
        // Strictly less than 0, so this also rules out the same pair occurring twice in a chain.
        EXPECT_LT(afatrans_head_compare(h, h->next), 0);
      }
    }
  }
  afatrans_head_table_delete(t);
}

TEST_F(AfaTest, TransitionInclusionInAList) {
  struct Case {
    const char* what;
    Lines list;
    int index;  ///< the transition asked about, in list order
    int expected;
  };
  const Case cases[] = {
      {"only itself", {"p a 1 -> q:1"}, 0, 0},
      {"another with equal targets", {"p a 1 -> q:1 r:1", "p a 2 -> r:1 q:1"}, 1, 1},
      {"target levels differ", {"p a 1 -> q:1", "p a 1 -> q:2"}, 0, 0},
      {"bindings differ", {"p a[x0] 1 -> q:1", "p a[x1] 1 -> q:1"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<AFATransition> ts;
    for (const std::string& s : c.list) ts.push_back(make(s));
    // Linked by hand, because inserting into a table would apply subsumption and the second of two
    // equal transitions would never get into the list.
    for (size_t i = 0; i + 1 < ts.size(); i++) ts[i]->next = ts[i + 1];
    EXPECT_EQ(AFACheckTransInclusion(ts[0], ts[static_cast<size_t>(c.index)]), c.expected);
    for (AFATransition t : ts) AFADeleteTrans(t);
  }
  // A null list breaks the precondition and ends the process through an assertion; the pattern is
  // the text of the failed condition.
  EXPECT_DEATH(AFACheckTransInclusion(nullptr, nullptr), "trans!=\\(\\(void \\*\\)0\\)");
}

TEST_F(AfaTest, MembershipOfConfigurations) {
  // As the fixpoint leaves it: the final-state loops in front, one per
  // symbol, then every transition.
  const char* symbols[] = {"a", "b", "c"};
  // One target record serves all the loops, so it belongs to the automaton rather than to any one
  // loop.
  afa.loop_target = AFAInitRightSideofTrans(afa.finalState, 0, DD_NONE, nullptr);
  for (const char* s : symbols) {
    AFATransition loop = AFACreateTrans(afa.finalState, DD_NONE, n(s), 0, afa.loop_target);
    loop->next = afa.loops;
    afa.loops = loop;
  }
  run({"p a 3 -> F:0", "q b 3 -> p:3", "r c 3 -> p:3 q:3", "s a[x0] 3 -> F:0",
       "u a[full] 3 -> F:0"});
  while (afa.stack) afa_unqueue(afa.stack);
  // The worklist is reused as one plain list over fwdStack. tail points to the link to be filled
  // next: each step stores a transition there and moves on to that transition's own link. The
  // transitions queued by run had to be taken off first, or their old links would mix with the new
  // ones.
  AFATransition* tail = &afa.stack;
  for (AFATransition l = afa.loops; l; l = l->next) tail = &(*tail = l)->fwdStack;
  for (const char* st : {"p", "q", "r", "s", "u"}) {
    for (const char* sy : symbols) {
      AFATransHead h = afatrans_head_table_find(afa.transList, n(st), n(sy));
      for (AFATransition t = h ? h->rules : nullptr; t; t = t->next) tail = &(*tail = t)->fwdStack;
    }
  }
  *tail = nullptr;

  struct Case {
    const char* state;
    std::vector<const char*> stack;  ///< top first
    const char* binding;
    int expected;
  };
  // For q on "b a", q reads b and goes to p, which reads a and reaches the final state. The loops
  // then accept any further symbols, as in "b a c c". For r on "c a" both targets must accept the
  // remaining a: p does, q does not, so the answer is 0.
  const Case cases[] = {
      {"p", {}, "-", 0},
      {"p", {"a"}, "-", 1},
      {"p", {"a", "b", "c", "a"}, "-", 1},
      {"p", {"b"}, "-", 0},
      {"q", {"b", "a"}, "-", 1},
      {"q", {"b", "a", "c", "c"}, "-", 1},
      {"q", {"b"}, "-", 0},
      {"q", {"a", "b"}, "-", 0},
      {"r", {"c", "a"}, "-", 0},  // q needs b on top of the a
      {"p", {"c", "c"}, "-", 0},  // the final state alone
      {"s", {"a"}, "x0", 1},
      {"s", {"a"}, "full", 0},
      {"u", {"a", "c"}, "full", 1},
  };
  for (const Case& c : cases) {
    std::string trace = c.state;
    for (const char* s : c.stack) trace += std::string(" ") + s;
    SCOPED_TRACE(trace);
    NameStack stack = nullptr;
    // Pushed from the bottom up, so the first symbol of the case ends on top.
    for (auto it = c.stack.rbegin(); it != c.stack.rend(); ++it)
      name_stack_push(&stack, n(*it), DD_NONE);
    EXPECT_EQ(AFACheckMembership(&afa, n(c.state), nullptr, 0, bdd(c.binding), stack), c.expected);
    EXPECT_EQ(isomorphicChecking, 0);
    name_stack_delete(&stack);
  }
}

// With a formula the automaton state asked for is the product state of the
// control state and the formula.
TEST_F(AfaTest, MembershipWithAFormulaAsksForTheProductState) {
  FormulaTree formula = formula_constant(F_TRUEEXP);
  formula_registry_release();
  // The transition must start from exactly the name that the membership test builds from state,
  // formula and the number 0; the check below pins its form.
  const Name product = create_product_name(n("p"), formula, 0);
  EXPECT_STREQ(name_globals_array[product], "[p,true,0]");
  AFATransition t = AFACreateTrans(product, DD_NONE, n("a"), 1,
                                   AFAInitRightSideofTrans(afa.finalState, 0, DD_NONE, nullptr));
  AFAAppend2TransList(afa.transList, t);
  afa_unqueue(t);
  // The list walked by the membership test is set by hand to this single transition, after taking
  // it off the worklist.
  afa.stack = t;
  t->fwdStack = nullptr;
  NameStack stack = nullptr;
  name_stack_push(&stack, n("a"), DD_NONE);
  EXPECT_EQ(AFACheckMembership(&afa, n("p"), formula, 0, DD_NONE, stack), 1);
  EXPECT_EQ(AFACheckMembership(&afa, n("p"), nullptr, 0, DD_NONE, stack), 0)
      << "p itself has no transition";
  name_stack_delete(&stack);
  // Only the list is emptied; the transition still belongs to the table and is released with it.
  afa.stack = nullptr;
  ftree_node_delete(formula);
}

TEST_F(AfaTest, ListingPrintsEveryTransition) {
  run({"p a 2 -> F:0", "q a 2 -> p:2 q[x1]:1"});
  testing::internal::CaptureStdout();
  AFAPrint(&afa);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string x1 = std::to_string(bdd("x1").id);
  // Buckets in order, a chain from the larger pair down.
  const std::string p_line = "[p,0]2 - a -> { [AFAFinalState,0]0 }\n";
  const std::string q_line = "[q,0]2 - a -> { [p,0]2 [q," + x1 + "]1 }\n";
  // Hashes depend on the numbers the names happened to get, so the order of the two lines is
  // computed instead of fixed. 1023 is the mask of a new table with 1024 buckets; within one
  // bucket the larger Name is listed first.
  const unsigned long p_bucket = compute_hash_value(n("p"), n("a")) & 1023;
  const unsigned long q_bucket = compute_hash_value(n("q"), n("a")) & 1023;
  const bool p_first = p_bucket < q_bucket || (p_bucket == q_bucket && n("p") > n("q"));
  EXPECT_EQ(out, "***************The transitions of AFA are: *******************\n" +
                     (p_first ? p_line + q_line : q_line + p_line) +
                     "\n The final state of AFA is: AFAFinalState\n The number of AFA "
                     "transitions: 2\n");

  // In the binary-code modes the symbol is a cell handle, printed as a number.
  AFATransition t = make("p c[x1] 1 -> F:0");
  mc_check_binary = 1;
  testing::internal::CaptureStdout();
  AFAPrintTrans(t);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[p," + x1 + "]1 - " + std::to_string(n("c")) + " -> { [AFAFinalState,0]0 }\n");
  // A global switch, so it is put back before anything else runs.
  mc_check_binary = 0;
  AFADeleteTrans(t);
}

TEST_F(AfaTest, DeleteReleasesEverything) {
  // The automaton made by SetUp is removed first, so that the counts taken below contain none.
  AFADelete(&afa);
  // Names stay in the global table after the automaton is gone. Creating them all before the
  // measurement keeps their memory out of the difference.
  for (const char* s : {"p", "q", "r", "s", "a", "b"}) n(s);
  for (int i = 0; i < 800; i++) n("p" + std::to_string(i));
  // Nodes without references may linger until a collection, so one runs before each count;
  // otherwise the two numbers would not be comparable.
  dd_collect_garbage(CTLBDDMgr);
  const long nodes = dd_live_nodes(CTLBDDMgr);
  const long memory = memory_current;
  afa = AFAInit();
  // Both loops below share this target list, so the deletion has to release it once and not once
  // per loop.
  afa.loop_target = AFAInitRightSideofTrans(afa.finalState, 0, DD_NONE, nullptr);
  for (const char* s : {"a", "b"}) {
    AFATransition loop =
        AFACreateTrans(afa.finalState, dd_ref(bdd("full")), n(s), 0, afa.loop_target);
    loop->next = afa.loops;
    afa.loops = loop;
  }
  // Inserting with x2 merges into x0|x2, a diagram that no label holds. Only the transition keeps
  // it alive, so a forgotten release shows up in the node count.
  run({"p a[x0] 1 -> q[x1]:1", "take", "p a[x2] 1 -> q[x1]:1", "r b 1 -> q:1 s[x0]:2"});
  // Enough heads to make the table grow, so that the larger bucket array is part of what must be
  // released.
  for (int i = 0; i < 800; i++) run({"p" + std::to_string(i) + " a 1 -> q:1"});
  ASSERT_EQ(afa.transList->size, 2048);
  AFADelete(&afa);
  EXPECT_EQ(afa.transList, nullptr);
  EXPECT_EQ(afa.stack, nullptr);
  EXPECT_EQ(afa.loops, nullptr);
  EXPECT_EQ(afa.loop_target, nullptr);
  EXPECT_EQ(memory_current, memory);
  dd_collect_garbage(CTLBDDMgr);
  EXPECT_EQ(dd_live_nodes(CTLBDDMgr), nodes) << "the merged binding x0|x2 is released";
  // Leaves an initialised automaton for TearDown, as the other tests do.
  afa = AFAInit();
}

}  // namespace
