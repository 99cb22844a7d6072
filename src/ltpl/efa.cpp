// ltpl/efa.cpp: the extended finite automaton over stack symbols.
#include "ltpl/efa.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "abpds/formula.h"
#include "base/common.h"
#include "core/ftree.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/valuation.h"
#include "ltpl/ltpl.h"
#include "ltpl/nfa.h"

namespace {

const common_start_values<mc_EFA> efa_start;

// Literals are compared by Name number, so this relies on name_create giving the same number for
// the same text.
Name efa_whatever() { return name_create("Whatever"); }

eInputList efa_literal(int name, int type, eInputList next) {
  eInputList cell = static_cast<eInputList>(common_malloc(sizeof(EFAInputListStruct)));
  *cell = EFAInputListStruct{name, type, next};
  return cell;
}

NameTreeList efa_entry(Name name, NameTreeList next) {
  NameTreeList entry = static_cast<NameTreeList>(common_malloc(sizeof(NameTreeListStruct)));
  *entry = NameTreeListStruct{name, nullptr, 0, nullptr, next};
  return entry;
}

// Compares cell by cell, which decides equality of the conjunctions only because insert_input
// keeps lists sorted by name and copies keep that order. A list that is a prefix of the other is
// unequal.
bool efa_same_inputs(eInputList a, eInputList b) {
  for (; a && b; a = a->next, b = b->next)
    if (a->name != b->name || a->type != b->type) return false;
  return !a && !b;
}

NameTreeList efa_entry_of(EFA efa, Name text) {
  for (NameTreeList e = efa->final_states; e; e = e->next)
    if (e->name == text) return e;
  return nullptr;
}

/// The regular predicates of `ap` that have an entry: (entry, negated).
std::vector<std::pair<NameTreeList, bool>> efa_predicates(EFA efa, const std::set<int>* ap) {
  // A predicate whose text has no entry in the automaton is dropped here, so it puts no condition
  // on the callers. A null `ap` gives an empty result.
  std::vector<std::pair<NameTreeList, bool>> preds;
  if (!ap) return preds;
  for (int serial : *ap) {
    FormulaTree f = ftree_from_serial(serial);
    bool negated = false;
    // Only one negation is peeled off; whatever lies under it must itself be an F_REG to count.
    if (f->token == F_NOT && f->left) {
      f = f->left;
      negated = true;
    }
    if (f->token != F_REG) continue;
    if (NameTreeList e = efa_entry_of(efa, f->ident)) preds.emplace_back(e, negated);
  }
  return preds;
}

// The target must lie in the entry's tree for a plain predicate and outside it for a negated one.
// With no predicates the answer is true.
bool efa_agrees(const std::vector<std::pair<NameTreeList, bool>>& preds, Name target) {
  for (const auto& [entry, negated] : preds)
    if ((name_bal_find(entry->tree, target) != 0) == negated) return false;
  return true;
}

// ---- the subset construction ----------------------------------------------------------------

/// The name of a set of NFA states: its numbers ascending, joined by ".".
Name multiStates2State(const std::set<int>& states) {
  // The empty set has no name of its own: reach() maps it to the sink before it can get here.
  if (states.empty()) common_error("Error in multiStates2State!\n");
  std::string text;
  for (int s : states) {
    // The separator keeps different sets apart: {1, 2} gives "1.2" and {12} gives "12". As
    // std::set iterates in ascending order, equal sets give equal names, which seen_ depends on.
    if (!text.empty()) text += '.';
    text += std::to_string(s);
  }
  return name_create(text.c_str());
}

/// The variable combinations: one conjunction of sym == x / sym != x per
/// sign pattern over `vars`, counted down from all positive, the first
/// variable changing slowest.
std::vector<eInputList> compute_var_transition_labels(const std::vector<int>& vars) {
  std::vector<eInputList> combos;
  // Without variables there is still one combination, the empty conjunction, so the loop over
  // combinations in expand() runs once.
  if (vars.empty()) {
    combos.push_back(nullptr);
    return combos;
  }
  // The result doubles with each variable. For vars {x, y} the masks 0 to 3 give x== y==, x== y!=,
  // x!= y==, x!= y!=, because the first variable reads the highest bit.
  const size_t count = size_t{1} << vars.size();
  for (size_t mask = 0; mask < count; ++mask) {
    eInputList c = nullptr;
    for (size_t i = 0; i < vars.size(); ++i)
      insert_input(&c, vars[i], (mask >> (vars.size() - 1 - i)) & 1 ? EFA_VAR_NE : EFA_VAR_EQ);
    combos.push_back(c);
  }
  return combos;
}

// A variable missing from the combination counts as not positive, the same as one with EFA_VAR_NE.
bool efa_positive(eInputList combo, int var) {
  for (; combo; combo = combo->next)
    if (combo->name == var) return combo->type == EFA_VAR_EQ;
  return false;
}

/// The symbols of the stack alphabet as the labels name them.
bool efa_alphabet_covered(const std::set<int>& labels) {
  // With mc_check_binary set, labels are compared with the cell of an alphabet entry instead of
  // its name.
  const bool cells = mc_check_binary != 0;
  for (ValList v = abpdsStackValList; v; v = v->next)
    if (!labels.count(cells ? v->cell : v->name)) return false;
  return true;
}

// Determinises one NFA into `efa`. Sets of NFA states are named by multiStates2State, queued on
// first sight and expanded once; missing moves lead to the sink "0", so a rejected stack still has
// a run. The NFA must outlive this object, which keeps pointers to its transitions, and `efa` must
// already have a first entry in final_states to receive the accepting states.
class Subsets {
 public:
  Subsets(NFA nfa, EFA efa) : nfa_(nfa), efa_(efa) {
    for (StateList f = nfa->final_states; f; f = f->next) finals_.insert(f->state);
    for (NFATrans t = nfa->trans; t; t = t->next) leaving_[t->from_state].push_back(t);
  }

  void run() {
    std::set<int> initial;
    for (StateList s = nfa_->initial_states; s; s = s->next) {
      // Rejected up front, so no initial state of the NFA is also a final one.
      if (finals_.count(s->state)) common_error("An initial state cannot be a final state!\n");
      initial.insert(s->state);
    }
    efa_->initial_state = reach(initial);
    // The loop indexes pending_ and rereads its size because expand() appends newly found sets to
    // it; it ends when no new set turns up.
    for (size_t next = 0; next < pending_.size(); ++next) expand(pending_[next]);
    // The sink is never queued, so its self-loop is added here, whether or not some state leads to
    // it.
    insert(sink(), efa_literal(efa_whatever(), EFA_EQ, nullptr), {});
  }

 private:
  Name sink() const { return name_create("0"); }

  /// The state of `states`, queued when new; "0" for the empty set.
  Name reach(const std::set<int>& states) {
    // The sink is returned before the accepting test, so it never enters the tree of accepting
    // states.
    if (states.empty()) return sink();
    const Name name = multiStates2State(states);
    // Acceptance is settled on first sight only: one final member is enough to make the whole set
    // accepting.
    if (seen_.insert(name).second) {
      pending_.push_back(states);
      for (int s : states)
        if (finals_.count(s)) {
          name_bal_insert(&efa_->final_states->tree, name);
          break;
        }
    }
    return name;
  }

  // Hands `literals` over to insert_efa_trans, which stores or frees them. Callers must therefore
  // pass a list of their own, which is why expand() copies the combinations.
  void insert(Name source, eInputList literals, const std::set<int>& to) {
    insert_efa_trans(efa_, source, literals, reach(to));
  }

  // By value: reaching a new state grows pending_.
  void expand(const std::set<int> state) {
    const Name source = multiStates2State(state);
    const Name whatever = efa_whatever();
    std::vector<int> constants;
    std::set<int> constant_set;
    std::vector<int> vars;
    std::set<int> var_set;
    // Targets are merged per label: if two members of the set both move on `a`, to 3 and to 5,
    // by_label[a] is {3, 5}.
    std::map<int, std::set<int>> by_label;
    for (int s : state) {
      auto it = leaving_.find(s);
      if (it == leaving_.end()) continue;
      for (NFATrans t : it->second) {
        by_label[t->input].insert(t->to_state);
        if (IsVariable(t->input)) {
          if (var_set.insert(t->input).second) vars.push_back(t->input);
        } else if (constant_set.insert(t->input).second) {
          constants.push_back(t->input);
        }
      }
    }
    // No member can move, so reading anything leads to the sink.
    if (constants.empty() && vars.empty()) {
      insert(source, efa_literal(whatever, EFA_EQ, nullptr), {});
      return;
    }
    const bool has_whatever = constant_set.count(whatever) != 0;
    // When Whatever stands beside other constants it gets no turn in the constant loop; its
    // targets are merged into theirs and into the remaining-symbols transition instead.
    const bool lone_whatever = has_whatever && constants.size() == 1;
    std::vector<eInputList> combos = compute_var_transition_labels(vars);
    // A symbol equal to the value of several variables follows the moves of them all, so the
    // targets of the positive variables are united.
    auto var_targets = [&](eInputList combo) {
      std::set<int> to;
      for (int x : vars)
        if (efa_positive(combo, x)) to.insert(by_label[x].begin(), by_label[x].end());
      return to;
    };
    // Example without variables: for a to 2 and Whatever to 3, the result is a== to "2.3" and a!=
    // to "3". With only a to 2 it is a== to "2" and a!= to the sink, the latter left out when `a`
    // is the whole alphabet.
    for (eInputList combo : combos) {
      const std::set<int> from_vars = var_targets(combo);
      for (int a : constants) {
        if (a == whatever && !lone_whatever) continue;
        eInputList literals = copy_eInputList(combo);
        if (a != whatever) {
          insert_input(&literals, a, EFA_EQ);
        } else if (vars.empty()) {
          // Whatever is written out only when there is no variable literal; otherwise the
          // combination alone is the label.
          insert_input(&literals, whatever, EFA_EQ);
        }
        // Reading `a` also satisfies Whatever and the positive variables, so their targets join
        // those of `a`. Leaving them out would lose runs of the NFA.
        std::set<int> to = by_label[a];
        if (has_whatever) to.insert(by_label[whatever].begin(), by_label[whatever].end());
        to.insert(from_vars.begin(), from_vars.end());
        insert(source, literals, to);
      }
      // With variables alone the combinations already cover the symbols: the all-negative one has
      // no targets and goes to the sink.
      if (constants.empty()) {
        insert(source, copy_eInputList(combo), from_vars);
        continue;
      }
      // The symbols that no constant label names.
      if (!has_whatever && efa_alphabet_covered(constant_set)) continue;
      // When Whatever is the only constant, this builds the same transition as the loop above, and
      // insert_efa_trans frees the duplicate.
      eInputList literals = copy_eInputList(combo);
      for (int a : constants)
        if (a != whatever) insert_input(&literals, a, EFA_NE);
      std::set<int> to = from_vars;
      if (has_whatever) to.insert(by_label[whatever].begin(), by_label[whatever].end());
      if (!literals) insert_input(&literals, whatever, EFA_EQ);
      insert(source, literals, to);
    }
    // The transitions hold copies, so the combinations themselves are released here.
    for (eInputList combo : combos) delete_inputList(combo);
  }

  NFA nfa_;
  EFA efa_;
  std::set<int> finals_;
  std::map<int, std::vector<NFATrans>> leaving_;
  // Names of the sets already queued; it stops a set from being expanded twice and makes the
  // construction end.
  std::set<int> seen_;
  // Sets in order of discovery. Entries are not removed, since run() walks the vector by index.
  std::vector<std::set<int>> pending_;
};

// ---- the product of two automata ------------------------------------------------------------

Name efa_pair(Name a, Name b) {
  // The text is built in a string of its own before name_create is called, so it does not point
  // into the name table while that may grow.
  std::string text = std::string(name_globals_array[a]) + "_" + name_globals_array[b];
  return name_create(text.c_str());
}

/// The product of `A` and `B` (both freed).
EFA efa_product(EFA A, EFA B) {
  EFA P = efa_new(efa_pair(A->initial_state, B->initial_state));
  // Maps a pair's Name back to its two components, so acceptance need not be read out of the
  // joined text. The initial pair is entered by hand because it may have no transition.
  std::map<int, std::pair<Name, Name>> parts;
  parts[P->initial_state] = {A->initial_state, B->initial_state};
  for (EFATrans a = A->trans; a; a = a->next)
    for (EFATrans b = B->trans; b; b = b->next) {
      bool consistent = false;
      // Pairs whose literals contradict each other give no transition. For consistent ones the new
      // list passes to insert_efa_trans.
      eInputList literals = inputListProduct(a->inputs, b->inputs, &consistent);
      if (!consistent) continue;
      const Name from = efa_pair(a->from_state, b->from_state);
      const Name to = efa_pair(a->to_state, b->to_state);
      parts[from] = {a->from_state, b->from_state};
      parts[to] = {a->to_state, b->to_state};
      insert_efa_trans(P, from, literals, to);
    }
  // The loop above pairs transitions without asking whether their source can be reached, so the
  // surplus is pruned afterwards. Unlinking keeps the transitions of a source together, as
  // compute_efa_trans_by_state needs.
  std::set<int> reachable{P->initial_state};
  compute_reachable_states(P, reachable);
  for (EFATrans* link = &P->trans; *link;) {
    EFATrans t = *link;
    if (reachable.count(t->from_state)) {
      link = &t->next;
      continue;
    }
    *link = t->next;
    delete_inputList(t->inputs);
    common_free(t, sizeof(EFATransitionListStruct));
  }
  // efa_add_accepting_states: A's entries test the part before the last "_",
  // B's the part after it.
  for (NameTreeList e = A->final_states; e; e = e->next) {
    P->final_states = efa_entry(e->name, P->final_states);
    // Only reachable pairs are entered. Each of them is the initial state or the target of a
    // transition, so `parts` knows it.
    for (int s : reachable)
      if (name_bal_find(e->tree, parts[s].first)) name_bal_insert(&P->final_states->tree, s);
  }
  for (NameTreeList e = B->final_states; e; e = e->next) {
    P->final_states = efa_entry(e->name, P->final_states);
    for (int s : reachable)
      if (name_bal_find(e->tree, parts[s].second)) name_bal_insert(&P->final_states->tree, s);
  }
  delete_efa(A);
  delete_efa(B);
  return P;
}

}  // namespace

// The automaton is deleted first, while mc_EFA still points to it.
void efa_reset() {
  delete_efa(mc_EFA);
  efa_start.restore();
}

EFA efa_new(Name initial) {
  EFA efa = static_cast<EFA>(common_malloc(sizeof(ExtendedFiniteAutomata)));
  *efa = ExtendedFiniteAutomata{initial, nullptr, nullptr};
  return efa;
}

void delete_efa(EFA efa) {
  if (!efa) return;
  for (EFATrans t = efa->trans; t;) {
    EFATrans next = t->next;
    delete_inputList(t->inputs);
    common_free(t, sizeof(EFATransitionListStruct));
    t = next;
  }
  nameTreeListDelete(efa->final_states);
  common_free(efa, sizeof(ExtendedFiniteAutomata));
}

// Fills `efa` and takes over `nfa`, which is freed at the end. With a null `nfa` the initial state
// is the sink and nothing is added to the accepting tree.
void normalize(NFA nfa, EFA efa) {
  if (!nfa) {
    // The empty language: every stack stays in the sink.
    efa->initial_state = name_create("0");
    insert_efa_trans(efa, efa->initial_state, efa_literal(efa_whatever(), EFA_EQ, nullptr),
                     efa->initial_state);
    return;
  }
  Subsets(nfa, efa).run();
  // Only now may the NFA go: Subsets keeps pointers into its transitions until run() has returned.
  deleteNFA(nfa, 0);
}

// Builds one automaton per expression and folds them from the left, so three give (p0 x p1) x p2.
// With no expression it returns at once and leaves mc_EFA as it was.
void build_efa() {
  if (REG_Expr.empty()) return;
  std::vector<EFA> parts;
  for (int text : REG_Expr) {
    EFA efa = efa_new(0);
    // The entry carries the predicate's text, by which efa_entry_of finds it later, and must exist
    // before normalize() puts accepting states into its tree.
    efa->final_states = efa_entry(text, nullptr);
    // The text is copied by the scanner: the name table may move meanwhile.
    parse_regexp(name_globals_array[text]);
    // Takes the parser's result and clears the global, so that normalize() is the sole owner that
    // frees it.
    NFA nfa = mc_nfa;
    mc_nfa = nullptr;
    normalize(nfa, efa);
    parts.push_back(efa);
  }
  if (!mc_check_binary) REG_Expr.clear();
  delete_efa(mc_EFA);
  mc_EFA = parts[0];
  // efa_product frees both operands, so overwriting mc_EFA leaks nothing and parts[i] must not be
  // used afterwards.
  for (size_t i = 1; i < parts.size(); ++i) mc_EFA = efa_product(mc_EFA, parts[i]);
  print_efa(mc_EFA);
}

void build_efa_from(FormulaTree tree) {
  delete_efa(mc_EFA);
  // Cleared before the walk, because build_efa returns early when the formula has no regular
  // predicate; mc_EFA then stays null.
  mc_EFA = nullptr;
  REG_Expr.clear();
  // The expanded formula is a shared graph: each node is looked at once.
  std::set<int> seen;
  std::vector<FormulaTree> pending{tree};
  while (!pending.empty()) {
    FormulaTree t = pending.back();
    pending.pop_back();
    // Null children are dropped here, which lets the cases below push operands unchecked.
    if (!t || !seen.insert(t->serial).second) continue;
    switch (t->token) {
      case F_REG:
        REG_Expr.insert(t->ident);
        break;
      case F_IDENT:
      case F_TRUEEXP:
      case F_FALSEEXP:
        break;
      case F_NOT:
      case F_X:
      case F_E:
      case F_A:
        pending.push_back(t->left);
        break;
      default:
        pending.push_back(t->left);
        pending.push_back(t->right);
    }
  }
  build_efa();
}

// ---- literal lists ----------------------------------------------------------------------------

int insert_input(eInputList* list, int name, int type) {
  eInputList* link = list;
  while (*link && (*link)->name < name) link = &(*link)->next;
  if (*link && (*link)->name == name) return (*link)->type == type ? 1 : 0;
  *link = efa_literal(name, type, *link);
  return 1;
}

// Conjoins two lists into a new one and leaves both inputs alone. On contradiction it returns null
// with `*consistent` false; the flag is needed because two empty lists also give null, with true.
// Examples: a== with Whatever gives a==; a== with b!= keeps both; a== with b== is inconsistent.
eInputList inputListProduct(eInputList l1, eInputList l2, bool* consistent) {
  eInputList result = copy_eInputList(l1);
  for (eInputList l = l2; l; l = l->next) {
    if (!insert_input(&result, l->name, l->type)) {
      delete_inputList(result);
      *consistent = false;
      return nullptr;
    }
  }
  const Name whatever = efa_whatever();
  // Whatever adds nothing beside another literal, so it is removed if there is one. If it stands
  // alone it stays, and the label does not become empty.
  int others = 0;
  for (eInputList l = result; l; l = l->next)
    if (!(l->name == whatever && l->type == EFA_EQ)) ++others;
  int equalities = 0;
  for (eInputList* link = &result; *link;) {
    eInputList l = *link;
    if (l->name == whatever && l->type == EFA_EQ && others > 0) {
      *link = l->next;
      common_free(l, sizeof(EFAInputListStruct));
      continue;
    }
    if (l->type == EFA_EQ && l->name != whatever) ++equalities;
    link = &l->next;
  }
  // One symbol cannot equal two different constants. Variable literals are not counted, since two
  // variables may hold the same value.
  if (equalities > 1) {
    delete_inputList(result);
    *consistent = false;
    return nullptr;
  }
  *consistent = true;
  return result;
}

eInputList copy_eInputList(eInputList list) {
  eInputList head = nullptr;
  eInputList* tail = &head;
  for (; list; list = list->next) {
    *tail = efa_literal(list->name, list->type, nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

eInputListList copy_eInputListList(eInputListList list) {
  eInputListList head = nullptr;
  eInputListList* tail = &head;
  for (; list; list = list->next) {
    *tail = static_cast<eInputListList>(common_malloc(sizeof(EFAInputListListStruct)));
    **tail = EFAInputListListStruct{copy_eInputList(list->inputList), nullptr};
    tail = &(*tail)->next;
  }
  return head;
}

void delete_inputList(eInputList list) {
  while (list) {
    eInputList next = list->next;
    common_free(list, sizeof(EFAInputListStruct));
    list = next;
  }
}

void deleteInputListList(eInputListList list) {
  while (list) {
    eInputListList next = list->next;
    common_free(list, sizeof(EFAInputListListStruct));
    list = next;
  }
}

// Takes ownership of `inputs` in both outcomes: stored with result 1, or freed with result 0 when
// the same transition exists. A new transition goes behind the last one of its source, or to the
// end of the list for a new source; this grouping lets searches stop early.
int insert_efa_trans(EFA efa, Name from, eInputList inputs, Name to) {
  EFATrans* link = &efa->trans;
  EFATrans* after_group = nullptr;
  for (; *link; link = &(*link)->next) {
    EFATrans t = *link;
    if (t->from_state != from) {
      // The group of `from` has been passed, so no duplicate can follow.
      if (after_group) break;
      continue;
    }
    if (t->to_state == to && efa_same_inputs(t->inputs, inputs)) {
      delete_inputList(inputs);
      return 0;
    }
    after_group = &t->next;
  }
  if (after_group) link = after_group;
  EFATrans t = static_cast<EFATrans>(common_malloc(sizeof(EFATransitionListStruct)));
  *t = EFATransitionListStruct{from, inputs, to, *link};
  *link = t;
  return 1;
}

// ---- the product's questions --------------------------------------------------------------

bool efa_trans_enabled(EFATrans t, int symbol) {
  const Name whatever = efa_whatever();
  for (eInputList l = t->inputs; l; l = l->next) {
    if (l->type == EFA_EQ && l->name != symbol && l->name != whatever) return false;
    if (l->type == EFA_NE && l->name == symbol) return false;
  }
  return true;
}

// Appends to `out` without clearing it, in list order.
void compute_efa_trans_by_state(EFA efa, Name state, std::vector<EFATrans>& out, int symbol) {
  bool in_group = false;
  for (EFATrans t = efa->trans; t; t = t->next) {
    if (t->from_state != state) {
      if (in_group) break;  // the transitions of a source are kept together
      continue;
    }
    in_group = true;
    if (efa_trans_enabled(t, symbol)) out.push_back(t);
  }
}

// `states` is both the seed and the result: it is closed under the transitions, whatever their
// labels.
void compute_reachable_states(EFA efa, std::set<int>& states) {
  std::map<int, std::vector<EFATrans>> leaving;
  for (EFATrans t = efa->trans; t; t = t->next) leaving[t->from_state].push_back(t);
  std::vector<int> pending(states.begin(), states.end());
  while (!pending.empty()) {
    const int s = pending.back();
    pending.pop_back();
    auto it = leaving.find(s);
    if (it == leaving.end()) continue;
    for (EFATrans t : it->second)
      if (states.insert(t->to_state).second) pending.push_back(t->to_state);
  }
}

// Returns 1 when some predicate of `ap` is met by no enabled transition. Predicates are tested one
// at a time, so 0 does not promise a single transition that meets them together;
// print_reg_constraints_for_ap looks for that.
int Inconsistent_efa_state(EFA efa, const std::set<int>* ap, Name state, int symbol) {
  if (!ap) return 0;
  const auto preds = efa_predicates(efa, ap);
  if (preds.empty()) return 0;
  std::vector<EFATrans> enabled;
  compute_efa_trans_by_state(efa, state, enabled, symbol);
  for (const auto& [entry, negated] : preds) {
    bool some = false;
    for (EFATrans t : enabled)
      if ((name_bal_find(entry->tree, t->to_state) != 0) != negated) some = true;
    if (!some) return 1;
  }
  return 0;
}

namespace {

/// The variable literals of `list` as one conjunction, "( %s=%d" then
/// "& %s!=%d"...; empty when it has none.
std::string efa_var_literals(int code, eInputList list) {
  std::string text;
  for (eInputList l = list; l; l = l->next) {
    if (l->type != EFA_VAR_EQ && l->type != EFA_VAR_NE) continue;
    // A variable the expansion has given its values is no product variable:
    // it constrains nothing.
    if (findVarIndex(ctlQuantVarList, l->name) < 0) continue;
    // The opening parenthesis is left for the caller to close: x== and y!= with code 5 give "(
    // x=5& y!=5".
    text += text.empty() ? "( " : "& ";
    text += name_globals_array[l->name];
    text += l->type == EFA_VAR_EQ ? "=" : "!=";
    text += std::to_string(code);
  }
  return text;
}

}  // namespace

// Appends the variable literals to the shared buffer, leaving their parenthesis open, and returns
// 1; with none it appends nothing and returns 0.
int print_reg_constraints_for_trans(int code, eInputList list) {
  const std::string text = efa_var_literals(code, list);
  if (text.empty()) return 0;
  // The text goes through "%s" so that a percent sign in a name is not read as a format.
  common_addbuf("%s", text.c_str());
  return 1;
}

// Returns 0 when no enabled transition agrees with the predicates, so the move is impossible.
// Otherwise it returns 1, having appended a disjunction of variable conditions unless some
// agreeing transition needs none.
int print_reg_constraints_for_ap(EFA efa, const std::set<int>* ap, Name state, int symbol,
                                 int code, int* printed) {
  const auto preds = efa_predicates(efa, ap);
  std::vector<EFATrans> enabled;
  compute_efa_trans_by_state(efa, state, enabled, symbol);
  std::vector<std::string> alternatives;
  bool agreed = false;
  bool unconditional = false;
  for (EFATrans t : enabled) {
    if (!efa_agrees(preds, t->to_state)) continue;
    agreed = true;
    std::string alt = efa_var_literals(code, t->inputs);
    // A transition that needs no variable value makes the move possible
    // whatever the variables hold.
    if (alt.empty()) unconditional = true;
    alternatives.push_back(alt + ") ");
  }
  if (!agreed) return 0;
  if (unconditional) return 1;
  // For x== or y== with code 5 and `*printed` 0, the text is "( ( ( x=5) |( y=5) ) ". The first
  // parenthesis stays open for the caller, and `*printed` makes later conditions start with "& ".
  std::string text = *printed ? "& " : "( ";
  *printed = 1;
  text += "( ";
  for (size_t i = 0; i < alternatives.size(); ++i) {
    if (i) text += "|";
    text += alternatives[i];
  }
  text += ") ";
  common_addbuf("%s", text.c_str());
  return 1;
}

// ---- listing --------------------------------------------------------------------------

void print_efa(EFA efa) {
  if (!efa) return;
  printf("Initial state %s\n", name_globals_array[efa->initial_state]);
  printf("Transition rules: \n");
  for (EFATrans t = efa->trans; t; t = t->next) {
    std::string label;
    for (eInputList l = t->inputs; l; l = l->next) {
      // The range test relies on EFA_EQ and EFA_VAR_NE being the lowest and highest literal types.
      if (l->type < EFA_EQ || l->type > EFA_VAR_NE)
        common_error("The incorrect type %d is labelled to some transition of the EFA \n",
                     l->type);
      if (l != t->inputs) label += "/\\";
      if (l->type == EFA_NE || l->type == EFA_VAR_NE) label += "!";
      // In binary mode the literals are printed as numbers and not looked up in the name table.
      label += mc_check_binary ? std::to_string(l->name) : std::string(name_globals_array[l->name]);
    }
    printf("%s --( %s )--> %s\n", name_globals_array[t->from_state], label.c_str(),
           name_globals_array[t->to_state]);
  }
  printf("Accepting states w.r.t. predicates: \n");
  // One entry at a time: the printer lists only the first entry it is given.
  for (NameTreeList e = efa->final_states; e; e = e->next) {
    NameTreeList next = e->next;
    // The entry is cut off from its successors for the call and linked back afterwards; without
    // the relinking the rest of the list would be lost.
    e->next = nullptr;
    print_bal_tree_list(e);
    e->next = next;
  }
}
