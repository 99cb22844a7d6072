// test_nfa.cpp: regular expressions over stack symbols: the languages of
// their automata against a brute-force matcher in both readings (top-down,
// and bottom-up through the swapped concatenation of the LTPL modes), the
// universal complement, the binary-code constants, the state numbering and
// every fatal failure of the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "abpds/abpds.h"
#include "base/common.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/valuation.h"
#include "ltpl/ltpl_fixture.h"
#include "ltpl/nfa.h"

namespace {

using Word = std::vector<Name>;

// ---- the reference: a direct matcher over the expression text --------------------------

/// An expression tree of the reference matcher.
struct Ref {
  char op;  ///< 's' symbol, '|' any, '+', '.', '*'
  std::string symbol;
  const Ref* left = nullptr;
  const Ref* right = nullptr;
};

/// A recursive-descent reader of the expression syntax ("+" < "." < "*",
/// left grouping), independent of the grammar under test.
class RefParser {
 public:
  explicit RefParser(const std::string& text) {
    for (char c : text)
      if (c != ' ') text_ += c;
  }
  const Ref* parse() { return sum(); }

 private:
  const Ref* node(Ref r) {
    nodes_.push_back(r);
    return &nodes_.back();
  }
  const Ref* sum() {
    const Ref* l = product();
    while (pos_ < text_.size() && text_[pos_] == '+') {
      pos_++;
      l = node({'+', "", l, product()});
    }
    return l;
  }
  const Ref* product() {
    const Ref* l = star();
    while (pos_ < text_.size() && text_[pos_] == '.') {
      pos_++;
      l = node({'.', "", l, star()});
    }
    return l;
  }
  const Ref* star() {
    const Ref* e = atom();
    while (pos_ < text_.size() && text_[pos_] == '*') {
      pos_++;
      e = node({'*', "", e});
    }
    return e;
  }
  const Ref* atom() {
    const char c = text_[pos_];
    if (c == '(') {
      pos_++;
      const Ref* e = sum();
      pos_++;  // ')'
      return e;
    }
    if (c == '|') {
      pos_++;
      return node({'|', ""});
    }
    std::string symbol;
    while (pos_ < text_.size() && (isalnum(text_[pos_]) || text_[pos_] == '_'))
      symbol += text_[pos_++];
    return node({'s', symbol});
  }

  std::string text_;
  size_t pos_ = 0;
  std::deque<Ref> nodes_;
};

/// Whether w[i, j) is in the language of `e`.
bool ref_match(const Ref* e, const std::vector<std::string>& w, size_t i, size_t j) {
  switch (e->op) {
    case 's':
      return j == i + 1 && w[i] == e->symbol;
    case '|':
      return j == i + 1;
    case '+':
      return ref_match(e->left, w, i, j) || ref_match(e->right, w, i, j);
    case '.':
      for (size_t k = i; k <= j; k++)
        if (ref_match(e->left, w, i, k) && ref_match(e->right, w, k, j)) return true;
      return false;
    default:  // '*'
      if (i == j) return true;
      for (size_t k = i + 1; k <= j; k++)
        if (ref_match(e->left, w, i, k) && ref_match(e, w, k, j)) return true;
      return false;
  }
}

// ---- evaluating the automata under test ------------------------------------------------------

/// What a transition input stands for: a symbol, a variable's value, or any
/// symbol ("Whatever").
class Inputs {
 public:
  explicit Inputs(std::map<Name, Name> valuation = {})
      : valuation_(std::move(valuation)), whatever_(name_create("Whatever")) {}
  Name value(Name input) const {
    auto v = valuation_.find(input);
    return v == valuation_.end() ? input : v->second;
  }
  bool reads(Name input, Name symbol) const { return value(input) == symbol || input == whatever_; }

 private:
  std::map<Name, Name> valuation_;
  Name whatever_;
};

bool in(StateList l, int s) {
  for (; l; l = l->next)
    if (l->state == s) return true;
  return false;
}

bool nfa_accepts(NFA nfa, const Word& w, const Inputs& inputs = Inputs()) {
  if (!nfa) return false;
  std::set<int> now;
  for (StateList s = nfa->initial_states; s; s = s->next) now.insert(s->state);
  for (Name symbol : w) {
    std::set<int> next;
    for (NFATrans t = nfa->trans; t; t = t->next)
      if (now.count(t->from_state) && inputs.reads(t->input, symbol)) next.insert(t->to_state);
    now = next;
  }
  for (int s : now)
    if (in(nfa->final_states, s)) return true;
  return false;
}

/// The alternating reading of the complement: some applicable step whose
/// successors all accept the rest.
bool cnfa_accepts_from(CNFA c, int state, const Word& w, size_t i, const Inputs& inputs) {
  if (i == w.size()) return in(c->final_states, state);
  const Name symbol = w[i];
  for (CNFATrans t = c->trans; t; t = t->next) {
    if (t->from_state != state) continue;
    bool applies = true;
    if (t->type == 2) {
      for (InputList x = t->input; x; x = x->next)
        if (inputs.value(x->state) == symbol) applies = false;
    } else if (t->type == 3 || t->type == 4) {
      const bool equal = inputs.value(t->input->next->state) == symbol;
      applies = t->input->state == symbol && equal == (t->type == 3);
    } else {
      applies = inputs.value(t->input->state) == symbol;
      for (InputList c = t->input->next; c; c = c->next)
        if (c->state == symbol) applies = false;
    }
    if (!applies) continue;
    bool all = true;
    for (StateList q = t->rightSide; q && all; q = q->next)
      all = cnfa_accepts_from(c, q->state, w, i + 1, inputs);
    if (all) return true;
  }
  return false;
}

/// Every start must accept: a word the source accepts from any one of its
/// initial states is no word of the complement.
bool cnfa_accepts(CNFA c, const Word& w, const Inputs& inputs = Inputs()) {
  for (StateList s = c->initial_states; s; s = s->next)
    if (!cnfa_accepts_from(c, s->state, w, 0, inputs)) return false;
  return true;
}

/// Every word over `alphabet` of length 0 to `up_to`.
std::vector<Word> words(const std::vector<Name>& alphabet, size_t up_to) {
  std::vector<Word> all{{}};
  for (size_t begin = 0, len = 0; len < up_to; len++) {
    const size_t end = all.size();
    for (size_t i = begin; i < end; i++)
      for (Name s : alphabet) {
        Word w = all[i];
        w.push_back(s);
        all.push_back(w);
      }
    begin = end;
  }
  return all;
}

std::string show(const Word& w) {
  std::string text;
  for (Name s : w) text += std::string(name_globals_array[s]) + " ";
  return text;
}

class NfaTest : public testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    deleteNFA(mc_nfa, 0);
    reset();
  }
  static void reset() {
    nfa_reset();
    testutil::reset_ltpl_state();
  }

  /// The stack alphabet a, b, c: in the alternating system's stack list
  /// (sharp last) and, for the LTPL modes, among the stack values.
  void alphabet() {
    mc_abpds = ABPDSInitial();
    for (const char* s : {"a", "b", "c"}) {
      ABPDSInsert2StackList(&mc_abpds.stackList, name_create(s));
      PDSInsert2StackList(&abpdsStackValList, name_create(s));
    }
    sigma = {name_create("a"), name_create("b"), name_create("c")};
  }

  NFA parse(const std::string& text) {
    parse_regexp(text.c_str());
    NFA nfa = mc_nfa;
    mc_nfa = nullptr;
    return nfa;
  }

  std::vector<std::string> texts(const Word& w) const {
    std::vector<std::string> t;
    for (Name s : w) t.push_back(name_globals_array[s]);
    return t;
  }

  std::vector<Name> sigma;
};

TEST_F(NfaTest, AutomataAcceptTheirLanguageInBothReadings) {
  const char* expressions[] = {
      "a.b",         "a+b.c",   "a.b*",  "(a+b)*.c", "(|).a",      "(a*.b)*", "a*",
      "(a.b)*.c+b*", "a.(b.c)", "((a))", " a . b ",  "(a+b).(|)*", "a*.b*.c", "(a.b+c)*",
  };
  alphabet();
  for (int ltpl : {0, 1}) {
    mc_LTPL = ltpl;
    for (const char* e : expressions) {
      RefParser ref_parser(e);
      const Ref* ref = ref_parser.parse();
      NFA nfa = parse(e);
      for (const Word& w : words(sigma, 4)) {
        // The LTPL automaton reads the stack from the bottom up.
        std::vector<std::string> read = texts(w);
        if (ltpl) std::reverse(read.begin(), read.end());
        EXPECT_EQ(nfa_accepts(nfa, w), ref_match(ref, read, 0, read.size()))
            << (ltpl ? "LTPL " : "CTPL ") << e << " on " << show(w);
      }
      deleteNFA(nfa, 0);
    }
  }
}

TEST_F(NfaTest, ComplementAcceptsExactlyTheOtherWords) {
  const char* expressions[] = {"a.b",     "a+b.c", "a.b*",     "(a+b)*.c", "(|).a",
                               "(a*.b)*", "a*",    "(a.b+c)*", "(|)*"};
  alphabet();
  for (const char* e : expressions) {
    NFA nfa = parse(e);
    CNFA c = ComplementNFA(nfa);
    for (const Word& w : words(sigma, 4))
      EXPECT_NE(cnfa_accepts(c, w), nfa_accepts(nfa, w)) << e << " on " << show(w);
    CNFADelete(c);
    deleteNFA(nfa, 0);
  }
}

TEST_F(NfaTest, ComplementCompletesToASinkOnEveryCellButTheBottom) {
  alphabet();
  NFA nfa = parse("a");
  CNFA c = ComplementNFA(nfa);
  // The sink is the one state that loops.
  std::map<int, std::set<Name>> loops;
  for (CNFATrans t = c->trans; t; t = t->next)
    if (t->type == 0 && t->rightSide->state == t->from_state && !t->rightSide->next)
      loops[t->from_state].insert(t->input->state);
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_EQ(loops.begin()->second, std::set<Name>(sigma.begin(), sigma.end()));
  EXPECT_TRUE(in(c->final_states, loops.begin()->first));
  EXPECT_EQ(c->initial_states, nfa->initial_states);  // shared, not copied
  CNFADelete(c);
  deleteNFA(nfa, 0);

  // The empty language: one state, initial and final, taking every word.
  CNFA all = ComplementNFA(nullptr);
  for (const Word& w : words(sigma, 3)) EXPECT_TRUE(cnfa_accepts(all, w)) << show(w);
  for (CNFATrans t = all->trans; t; t = t->next) EXPECT_NE(t->input->state, sharp);
  CNFADelete(all);
}

TEST_F(NfaTest, StackVariablesMatchTheirValue) {
  alphabet();
  const Name x = name_create("x");
  stack_vars.insert(x);
  deleteParams(createParam(x, 0, nullptr));  // registers x
  for (const char* e : {"x.a", "x.x.(|)*", "a+x", "(x+b).c", "(a+x).b*"}) {
    for (Name value : sigma) {
      const std::string ref_text = [&] {
        std::string t = e;
        for (char& ch : t)
          if (ch == 'x') ch = name_globals_array[value][0];
        return t;
      }();
      RefParser ref_parser(ref_text);
      const Ref* ref = ref_parser.parse();
      NFA nfa = parse(e);
      CNFA c = ComplementNFA(nfa);
      const Inputs inputs(std::map<Name, Name>{{x, value}});
      for (const Word& w : words(sigma, 3)) {
        const bool expected = ref_match(ref, texts(w), 0, w.size());
        EXPECT_EQ(nfa_accepts(nfa, w, inputs), expected) << e << " x=" << value << " " << show(w);
        EXPECT_NE(cnfa_accepts(c, w, inputs), expected) << "!" << e << " " << show(w);
      }
      CNFADelete(c);
      deleteNFA(nfa, 0);
    }
  }
}

// A state with a constant and a variable step: when the variable takes the
// constant's value, the complement must refuse both continuations at once
// ("b a c" with x = a is a word of the source through a.c alone).
TEST_F(NfaTest, ComplementOfAConstantAndAVariableStepTogether) {
  alphabet();
  const Name x = name_create("x");
  stack_vars.insert(x);
  deleteParams(createParam(x, 0, nullptr));  // registers x
  NFA nfa = parse("b.(a.c+x.d)");
  CNFA c = ComplementNFA(nfa);
  const Word bac{sigma[1], sigma[0], sigma[2]};
  const Inputs x_is_a(std::map<Name, Name>{{x, sigma[0]}});
  EXPECT_TRUE(nfa_accepts(nfa, bac, x_is_a));
  EXPECT_FALSE(cnfa_accepts(c, bac, x_is_a));
  CNFADelete(c);
  deleteNFA(nfa, 0);
}

TEST_F(NfaTest, StatesAreNumberedOnceForTheRun) {
  alphabet();
  struct Listing {
    std::vector<int> initial, final;
    std::vector<std::vector<int>> trans;  // from, input index in sigma, to
  };
  auto listing = [&](NFA nfa) {
    Listing l;
    for (StateList s = nfa->initial_states; s; s = s->next) l.initial.push_back(s->state);
    for (StateList s = nfa->final_states; s; s = s->next) l.final.push_back(s->state);
    for (NFATrans t = nfa->trans; t; t = t->next)
      l.trans.push_back({t->from_state, t->input == sigma[0] ? 0 : 1, t->to_state});
    return l;
  };
  // a.b: the step out of b's initial state moves to a's final state.
  NFA ab = parse("a.b");
  Listing l = listing(ab);
  EXPECT_EQ(l.initial, (std::vector<int>{1}));
  EXPECT_EQ(l.final, (std::vector<int>{4}));
  EXPECT_EQ(l.trans, (std::vector<std::vector<int>>{{1, 0, 2}, {2, 1, 4}}));
  deleteNFA(ab, 0);
  // a*: the next numbers; the star's state is the old final one.
  NFA star = parse("a*");
  l = listing(star);
  EXPECT_EQ(l.initial, (std::vector<int>{6}));
  EXPECT_EQ(l.final, (std::vector<int>{6}));
  EXPECT_EQ(l.trans, (std::vector<std::vector<int>>{{6, 0, 6}}));
  deleteNFA(star, 0);
  EXPECT_EQ(state_count, 7);
}

TEST_F(NfaTest, BinaryConstantsStandForTheCellsThatCanHoldThem) {
  mc_check_binary = 1;
  mc_abpds = ABPDSInitial();
  auto cell = [](std::set<int64_t> values) {
    const int set = valuation_set_new();
    valuation_set(set) = values;
    return ABPDSInsert2StackList(&mc_abpds.stackList, set)->id;
  };
  const Name one = cell({1});
  const Name two = cell({2});
  const Name both = cell({1, 2});
  const std::vector<Name> cells{one, two, both};
  EXPECT_EQ(parse("7"), nullptr);  // no cell can hold 7
  EXPECT_EQ(parse("7.1"), nullptr);
  // An operand of the empty word alone is dropped by a union and empties a
  // concatenation.
  EXPECT_EQ(parse("2.7*"), nullptr);
  struct Case {
    const char* expression;
    const char* same_as;
  };
  const Case cases[] = {{"7+1", "1"}, {"1+7", "1"}, {"7*+2", "2"}};
  for (const Case& c : cases) {
    NFA got = parse(c.expression);
    NFA want = parse(c.same_as);
    for (const Word& w : words(cells, 3))
      EXPECT_EQ(nfa_accepts(got, w), nfa_accepts(want, w)) << c.expression << " " << w.size();
    deleteNFA(got, 0);
    deleteNFA(want, 0);
  }
  // The star of the empty language is the empty word alone.
  NFA empty_star = parse("7*");
  for (const Word& w : words(cells, 2)) EXPECT_EQ(nfa_accepts(empty_star, w), w.empty());
  deleteNFA(empty_star, 0);
  NFA one_only = parse("1");
  EXPECT_TRUE(nfa_accepts(one_only, {one}));
  EXPECT_TRUE(nfa_accepts(one_only, {both}));
  EXPECT_FALSE(nfa_accepts(one_only, {two}));
  deleteNFA(one_only, 0);
  // A cell that may hold anything holds every constant.
  cell({valuation_handle_value(name_create("TOP"))});
  NFA any = parse("7");
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->trans->next, nullptr);
  deleteNFA(any, 0);
}

TEST_F(NfaTest, OtherCharactersAreEchoedAndDropped) {
  alphabet();
  testing::internal::CaptureStdout();
  NFA nfa = parse("a#.\t~b\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "#~");
  EXPECT_TRUE(nfa_accepts(nfa, {sigma[0], sigma[1]}));
  deleteNFA(nfa, 0);
}

TEST_F(NfaTest, MembershipIgnoresVariables) {
  const Name a = name_create("a");
  const Name x = name_create("x");
  deleteParams(createParam(x, 0, nullptr));  // registers x
  StateList second = new StateListStruct{x, nullptr};
  StateList list = new StateListStruct{a, second};
  EXPECT_EQ(CheckMemberShipWithVar(list, a), 1);
  EXPECT_EQ(CheckMemberShipWithVar(list, x), 0);
  EXPECT_EQ(CheckMemberShipWithVar(list, name_create("b")), 0);
  delete second;
  delete list;
}

using NfaDeathTest = NfaTest;

TEST_F(NfaDeathTest, FailuresAreFatal) {
  alphabet();
  struct Case {
    std::string expression;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a..b", "error: syntax error in regular expression: syntax error\\."},
      {"a-b", "error: syntax error in regular expression: syntax error\\."},
      {"", "error: syntax error in regular expression: syntax error\\."},
      {"(a", "error: syntax error in regular expression: syntax error\\."},
      {std::string(10000, '(') + "a" + std::string(10000, ')'),
       "error: syntax error in regular expression: memory exhausted\\."},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(parse_regexp(c.expression.c_str()), testing::ExitedWithCode(1), c.message)
        << c.expression.substr(0, 10);
}

TEST_F(NfaDeathTest, TheWildcardNeedsAStackAlphabet) {
  // Outside the LTPL modes the test is on the list the wildcard expands.
  abpdsStackValList = nullptr;
  mc_abpds = AlternatingBuchiPushdownSystem{};
  EXPECT_EXIT(parse_regexp("(|).a"), testing::ExitedWithCode(1), "error: No stack alphabet");
  mc_LTPL = 1;
  EXPECT_EXIT(parse_regexp("(|)"), testing::ExitedWithCode(1), "error: No stack alphabet");
  // An alternating stack list alone does not give the LTPL modes an alphabet.
  mc_abpds = ABPDSInitial();
  EXPECT_EXIT(parse_regexp("(|)"), testing::ExitedWithCode(1), "error: No stack alphabet");
}

}  // namespace
