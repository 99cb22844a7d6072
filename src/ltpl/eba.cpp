// ltpl/eba.cpp: the tableau of an LTPL formula into an extended Büchi
// automaton, its degeneralisation, pruning and listing.
#include "ltpl/eba.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/common.h"
#include "ltpl/ltpl.h"

struct eBATransIndex {
  struct KeyHash {
    size_t operator()(const std::pair<uint64_t, uint64_t>& k) const {
      uint64_t h = k.first * 0x9e3779b97f4a7c15ull ^ (k.second + 0x7f4a7c159e3779b9ull);
      h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
      h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
      return static_cast<size_t>(h ^ (h >> 31));
    }
  };
  /// Every transition by (from_state, to_state) and (from_state2, to_state2).
  std::unordered_set<std::pair<uint64_t, uint64_t>, KeyHash> present;
  /// The last cell of each source state in the list.
  std::map<int, eBATransition> last_of_source;
};

namespace {

const common_start_values<mc_eba> eba_start;

typedef std::set<int> FormulaSet;

/// A formula set while the tableau works on it: sorted, without duplicates,
/// in one block, so that membership is a binary search and a cover is copied
/// out with one allocation.
typedef std::vector<int> FlatSet;

/// The covers of a tableau, each a flat set in ascending order.
typedef std::vector<FlatSet> CoverList;

bool flat_has(const FlatSet& s, int x) { return std::binary_search(s.begin(), s.end(), x); }

/// `serials` as pending formulas: descending, so that the least, which the
/// tableau takes next, is at the back and leaves without a shift.
FlatSet pending_of(std::vector<int> serials) {
  std::sort(serials.begin(), serials.end(), std::greater<int>());
  serials.erase(std::unique(serials.begin(), serials.end()), serials.end());
  return serials;
}

// ---- counted sets and cells ----------------------------------------------------------------

FormulaSet* set_new() { return new (common_malloc(sizeof(FormulaSet))) FormulaSet(); }

void set_free(FormulaSet* s) {
  if (!s) return;
  s->~FormulaSet();
  common_free(s, sizeof(FormulaSet));
}

eBuchiStatesList cell_new(FormulaSet* set, eBuchiStatesList next) {
  auto cell = static_cast<eBuchiStatesList>(common_malloc(sizeof(eBuchiStatesListStruct)));
  cell->formula_set = set;
  cell->next = next;
  return cell;
}

void cells_free(eBuchiStatesList list) {
  while (list) {
    eBuchiStatesList next = list->next;
    set_free(list->formula_set);
    common_free(list, sizeof(eBuchiStatesListStruct));
    list = next;
  }
}

FormulaTree node(int serial) { return ftree_from_serial(serial); }

bool is_literal(FormulaTree f) {
  return f->token == F_IDENT || f->token == F_REG || f->token == F_NOT;
}

// ---- the automaton record ---------------------------------------------------------------

std::pair<uint64_t, uint64_t> trans_key(int from, int to, int from2, int to2) {
  return {(static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32) | static_cast<uint32_t>(to),
          (static_cast<uint64_t>(static_cast<uint32_t>(from2)) << 32) | static_cast<uint32_t>(to2)};
}

eBA eba_empty() {
  auto eba = static_cast<eBA>(common_malloc(sizeof(eBuechiAutomatonStruct)));
  *eba = eBuechiAutomatonStruct{};
  eba->index = new (common_malloc(sizeof(eBATransIndex))) eBATransIndex();
  return eba;
}

void trans_free_list(eBATransList t) {
  while (t) {
    eBATransList next = t->next;
    common_free(t, sizeof(eBATransitionStruct));
    t = next;
  }
}

void eba_insert_trans(eBA eba, int from_state, int vars, int to_state, int from_state2,
                      int to_state2) {
  eBATransIndex& index = *eba->index;
  if (!index.present.insert(trans_key(from_state, to_state, from_state2, to_state2)).second) return;
  auto t = static_cast<eBATransition>(common_malloc(sizeof(eBATransitionStruct)));
  *t = eBATransitionStruct{from_state, from_state2, to_state, to_state2, vars, nullptr};
  // After the last transition whose source is not greater, so that equal
  // sources keep their insertion order.
  auto after = index.last_of_source.upper_bound(from_state);
  if (after == index.last_of_source.begin()) {
    t->next = eba->transitions;
    eba->transitions = t;
  } else {
    eBATransition prev = std::prev(after)->second;
    t->next = prev->next;
    prev->next = t;
  }
  index.last_of_source[from_state] = t;
}

void index_rebuild(eBA eba) {
  eBATransIndex& index = *eba->index;
  index.present.clear();
  index.last_of_source.clear();
  for (eBATransition t = eba->transitions; t; t = t->next) {
    index.present.insert(trans_key(t->from_state, t->to_state, t->from_state2, t->to_state2));
    index.last_of_source[t->from_state] = t;
  }
}

/// The number of the state whose formula set equals `s`; a new state when
/// there is none (`created` set to 1).
int set_2_state(eBA eba, const FlatSet& s, int& created) {
  int number = 1;
  eBuchiStatesList* tail = &eba->states;
  for (eBuchiStatesList cell = eba->states; cell; cell = cell->next, number++) {
    const FormulaSet& known = *cell->formula_set;
    if (known.size() == s.size() && std::equal(s.begin(), s.end(), known.begin())) return number;
    tail = &cell->next;
  }
  FormulaSet* kept = set_new();
  kept->insert(s.begin(), s.end());
  *tail = cell_new(kept, nullptr);
  created = 1;
  return number;
}

// ---- the tableau ------------------------------------------------------------------------

void Compute_XUR(FormulaTree f, FormulaSet& set) {
  switch (f->token) {
    case F_NOT:
    case F_IDENT:
    case F_FALSEEXP:
    case F_TRUEEXP:
    case F_REG:
      return;
    case F_AND:
    case F_OR:
    case F_U:
    case F_R:
      Compute_XUR(f->left, set);
      Compute_XUR(f->right, set);
      return;
    case F_X:
      if (f->left->token == F_U || f->left->token == F_R) {
        set.insert(f->serial);
        Compute_XUR(f->left->left, set);
        Compute_XUR(f->left->right, set);
      } else {
        Compute_XUR(f->left, set);
      }
      return;
    case F_A:
    case F_E:
      Compute_XUR(f->left, set);
      return;
    default:
      common_error("Error in LTPL formula!\n");
  }
}

/// For each until or release node (by serial), the least X node of
/// XUR_formulas over it; filled by LTPL_2_eBA, so that a split does not scan
/// the whole set.
std::unordered_map<int, int> xur_of;

void xur_index_rebuild() {
  xur_of.clear();
  for (int s : XUR_formulas) xur_of.emplace(node(s)->left->serial, s);
}

FormulaTree Find_XUR(FormulaTree u) {
  auto it = xur_of.find(u->serial);
  if (it != xur_of.end()) return node(it->second);
  FormulaTree x = ftree_create(F_X, 1, u, nullptr);
  XUR_formulas.insert(x->serial);
  xur_of.emplace(u->serial, x->serial);
  return x;
}

/// One branch of the tableau, worked on in place: the pending formulas
/// (descending), the formulas taken so far, and a trail of the changes so
/// that a split can explore one alternative and then return to the split
/// instead of copying both sets (which made memory grow with the square of
/// the width of a conjunction).
struct Branch {
  enum Change { TOOK, CURRENT, PENDING };
  FlatSet to_cover;
  FlatSet current;
  std::vector<std::pair<Change, int>> trail;
  CoverList found;

  int take_least() {
    int least = to_cover.back();
    to_cover.pop_back();
    trail.emplace_back(TOOK, least);
    auto at = std::lower_bound(current.begin(), current.end(), least);
    if (at == current.end() || *at != least) {
      current.insert(at, least);
      trail.emplace_back(CURRENT, least);
    }
    return least;
  }

  void add_unless_current(FormulaTree f) {
    int x = f->serial;
    if (flat_has(current, x)) return;
    auto at = std::lower_bound(to_cover.begin(), to_cover.end(), x, std::greater<int>());
    if (at != to_cover.end() && *at == x) return;
    to_cover.insert(at, x);
    trail.emplace_back(PENDING, x);
  }

  void undo_to(size_t mark) {
    while (trail.size() > mark) {
      auto [change, x] = trail.back();
      trail.pop_back();
      switch (change) {
        case TOOK:  // it was the least pending formula
          to_cover.push_back(x);
          break;
        case CURRENT:
          current.erase(std::lower_bound(current.begin(), current.end(), x));
          break;
        case PENDING:
          to_cover.erase(std::lower_bound(to_cover.begin(), to_cover.end(), x, std::greater<int>()));
          break;
      }
    }
  }
};

void Tableau(Branch& b, FormulaTree u, int flag) {
  switch (u->token) {
    case F_OR:
      b.add_unless_current(flag == 1 ? u->left : u->right);
      return;
    case F_U:
      if (flag == 1) {
        b.add_unless_current(u->right);
      } else {
        b.add_unless_current(u->left);
        b.add_unless_current(Find_XUR(u));
      }
      return;
    default:  // F_R
      b.add_unless_current(u->right);
      b.add_unless_current(flag == 1 ? u->left : Find_XUR(u));
      return;
  }
}

int Contradiction(FormulaTree u, const FlatSet& current) {
  if (u->token == F_FALSEEXP) return 1;
  if (u->token == F_NOT) return flat_has(current, u->left->serial) ? 1 : 0;
  if (u->token == F_IDENT || u->token == F_REG) {
    for (int s : current) {
      FormulaTree f = node(s);
      if (f->token == F_NOT && f->left == u) return 1;
    }
  }
  return 0;
}

/// Appends to `b.found`, in the order they are reached, the covers of the
/// branch `b`; leaves its sets changed (the caller undoes them).
void Get_Cover_into(Branch& b) {
  for (;;) {
    if (b.to_cover.empty()) {
      b.found.push_back(b.current);
      return;
    }
    FormulaTree u = node(b.take_least());
    if (Contradiction(u, b.current)) return;
    switch (u->token) {
      case F_A:
        common_error("The LTPL formula disallows forall quantifer!\n");
      case F_AND:
        b.add_unless_current(u->right);
        b.add_unless_current(u->left);
        break;
      case F_OR:
      case F_U:
      case F_R: {
        // The second alternative first and completely: its covers then come
        // after those of the first once the list is turned round.
        size_t mark = b.trail.size();
        Tableau(b, u, 2);
        Get_Cover_into(b);
        b.undo_to(mark);
        Tableau(b, u, 1);
        break;
      }
      default:
        break;
    }
  }
}

/// The covers of the pending formulas `to_cover` (descending), the cover
/// reached last first: each is put in front of those before it.
CoverList Get_Cover(FlatSet to_cover) {
  Branch b;
  b.to_cover = std::move(to_cover);
  Get_Cover_into(b);
  std::reverse(b.found.begin(), b.found.end());
  return std::move(b.found);
}

/// The covers of the state `s` after its existential quantifiers are opened:
/// the covers of their bodies, each with the other formulas of `s`. False
/// when `s` has no F_E formula.
bool ExistCover(const FormulaSet& s, CoverList& covers) {
  std::vector<int> bodies;
  FlatSet others;
  for (int serial : s) {
    FormulaTree f = node(serial);
    if (f->token == F_E)
      bodies.push_back(f->left->serial);
    else
      others.push_back(serial);
  }
  if (bodies.empty()) return false;
  covers = Get_Cover(pending_of(std::move(bodies)));
  for (FlatSet& c : covers) {
    FlatSet both;
    both.reserve(c.size() + others.size());
    std::set_union(c.begin(), c.end(), others.begin(), others.end(), std::back_inserter(both));
    c = std::move(both);
  }
  return true;
}

// ---- acceptance ---------------------------------------------------------------------------

void generate_accepting_states(eBA eba) {
  for (int x : XUR_formulas) {
    FormulaTree until = node(x)->left;
    if (until->token != F_U) continue;
    FormulaSet* accepting = set_new();
    int number = 1;
    for (eBuchiStatesList cell = eba->states; cell; cell = cell->next, number++) {
      const FormulaSet& s = *cell->formula_set;
      if (!s.count(until->serial) || s.count(until->right->serial)) accepting->insert(number);
    }
    eba->accept_states = cell_new(accepting, eba->accept_states);
    eba->num_Accepting++;
  }
  if (eba->num_Accepting > 0) return;
  FormulaSet* all = set_new();
  int number = 1;
  for (eBuchiStatesList cell = eba->states; cell; cell = cell->next) all->insert(number++);
  eba->accept_states = cell_new(all, nullptr);
  eba->num_Accepting = 1;
}

void degeneralized(eBA eba) {
  int k = eba->num_Accepting;
  std::vector<const FormulaSet*> sets;
  for (eBuchiStatesList cell = eba->accept_states; cell; cell = cell->next)
    sets.push_back(cell->formula_set);
  eBATransList old = eba->transitions;
  eba->transitions = nullptr;
  eba->index->present.clear();
  eba->index->last_of_source.clear();
  // Each old step becomes k + 1; sizing the index once spares its rehashes.
  size_t steps = 0;
  for (eBATransition t = old; t; t = t->next) steps++;
  eba->index->present.reserve(steps * static_cast<size_t>(k + 1));
  for (eBATransition t = old; t; t = t->next) {
    for (int i = 0; i < k; i++) {
      int next = sets[static_cast<size_t>(i)]->count(t->to_state) ? i + 1 : i;
      eba_insert_trans(eba, t->from_state, t->vars, t->to_state, i, next);
    }
    eba_insert_trans(eba, t->from_state, t->vars, t->to_state, k, 0);
  }
  trans_free_list(old);
  cells_free(eba->accept_states);
  eba->accept_states = nullptr;
}

typedef std::unordered_set<uint64_t> VisitedPairs;

uint64_t pair_key(int state, int counter) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(state)) << 32) |
         static_cast<uint32_t>(counter);
}

int multimap_has(const VisitedPairs& visited, int state, int counter) {
  return visited.count(pair_key(state, counter)) ? 1 : 0;
}

/// Every pair reachable from the start pair, into `visited`. A pair is added
/// once, when it is not there yet, so the search ends.
void eba_dfs(eBA eba, VisitedPairs& visited) {
  std::unordered_map<uint64_t, std::vector<eBATransition>> out;
  for (eBATransition t = eba->transitions; t; t = t->next)
    out[pair_key(t->from_state, t->from_state2)].push_back(t);
  std::vector<uint64_t> pending{pair_key(eba->start_state, 0)};
  visited.insert(pending.back());
  while (!pending.empty()) {
    uint64_t p = pending.back();
    pending.pop_back();
    auto it = out.find(p);
    if (it == out.end()) continue;
    for (eBATransition t : it->second) {
      if (multimap_has(visited, t->to_state, t->to_state2)) continue;
      visited.insert(pair_key(t->to_state, t->to_state2));
      pending.push_back(pair_key(t->to_state, t->to_state2));
    }
  }
}

void eba_minimize(eBA eba) {
  VisitedPairs visited;
  eba_dfs(eba, visited);
  eBATransList* link = &eba->transitions;
  while (*link) {
    eBATransition t = *link;
    if (multimap_has(visited, t->from_state, t->from_state2)) {
      link = &t->next;
    } else {
      *link = t->next;
      common_free(t, sizeof(eBATransitionStruct));
    }
  }
  index_rebuild(eba);
}

}  // namespace

// ---- run state ------------------------------------------------------------------------------

void eba_reset() {
  eba_delete(mc_eba);
  XUR_formulas.clear();
  eba_start.restore();
}

// ---- construction ---------------------------------------------------------------------------

eBA LTPL_2_eBA(FormulaTree ftree) {
  eBA eba = eba_empty();
  XUR_formulas.clear();
  Compute_XUR(ftree, XUR_formulas);
  xur_index_rebuild();

  FormulaTree truth = ftree_create(F_TRUEEXP, 1, nullptr, nullptr);
  int created = 0;
  set_2_state(eba, FlatSet{truth->serial}, created);
  eba_insert_trans(eba, 1, 0, 1, 0, 0);

  std::vector<int> worklist;  // last in, first out: the back is the front
  if (ftree->token == F_E) {
    int s = set_2_state(eba, FlatSet{ftree->serial}, created);
    eba_insert_trans(eba, 0, 1, s, 0, 0);
    worklist.push_back(s);
  } else {
    CoverList covers = Get_Cover(FlatSet{ftree->serial});
    std::vector<int> fresh;
    for (const FlatSet& c : covers) {
      created = 0;
      int s = set_2_state(eba, c, created);
      eba_insert_trans(eba, 0, 1, s, 0, 0);
      if (created) fresh.push_back(s);
    }
    // The covers in list order, the first taken first.
    worklist.assign(fresh.rbegin(), fresh.rend());
  }

  while (!worklist.empty()) {
    int s = worklist.back();
    worklist.pop_back();
    const FormulaSet& set = *state_2_set(eba->states, s);
    CoverList covers;
    int vars = 1;
    if (!ExistCover(set, covers)) {
      vars = 0;
      std::vector<int> next;
      for (int serial : set) {
        FormulaTree f = node(serial);
        if (f->token == F_X) next.push_back(f->left->serial);
      }
      if (next.empty()) {
        eba_insert_trans(eba, s, 0, 1, 0, 0);
        continue;
      }
      covers = Get_Cover(pending_of(std::move(next)));
    }
    for (const FlatSet& c : covers) {
      created = 0;
      int t = set_2_state(eba, c, created);
      eba_insert_trans(eba, s, vars, t, 0, 0);
      if (created) worklist.push_back(t);
    }
  }

  generate_accepting_states(eba);
  if (eba->num_Accepting > 1) {
    degeneralized(eba);
    eba_minimize(eba);
  }
  return eba;
}

void eba_delete(eBA eba) {
  if (!eba) return;
  cells_free(eba->states);
  cells_free(eba->accept_states);
  trans_free_list(eba->transitions);
  eba->index->~eBATransIndex();
  common_free(eba->index, sizeof(eBATransIndex));
  common_free(eba, sizeof(eBuechiAutomatonStruct));
}

// ---- reading it ---------------------------------------------------------------------------

std::set<int>* state_2_set(eBuchiStatesList states, int index) {
  if (index == 0) return nullptr;
  eBuchiStatesList cell = states;
  for (int i = 1; cell && i < index; i++) cell = cell->next;
  if (!cell || index < 0) common_error("Error in find the state %d of eBA!", index);
  return cell->formula_set;
}

std::set<int> get_vars_from_state(eBA eba, int s) {
  std::set<int> vars;
  const FormulaSet* set = state_2_set(eba->states, s);
  if (!set) return vars;
  for (int serial : *set) {
    FormulaTree f = node(serial);
    if (f->token == F_E) vars.insert(f->params->name);
  }
  return vars;
}

bool eba_accepting(eBA eba, int state, int counter) {
  if (eba->accept_states) return eba->accept_states->formula_set->count(state) != 0;
  return counter == eba->num_Accepting;
}

void print_eba(eBA eba) {
  for (eBATransition t = eba->transitions; t; t = t->next) {
    printf("%d_%d --- ", t->from_state, t->from_state2);
    common_strbuf_new();
    if (t->from_state == 0 || t->vars == 1) {
      common_addbuf("epsilon");
    } else {
      bool any = false;
      for (int serial : *state_2_set(eba->states, t->from_state)) {
        FormulaTree f = node(serial);
        if (!is_literal(f)) continue;
        if (any) common_addbuf("/\\");
        LTPLPrintFormula(f);
        any = true;
      }
      if (!any) common_addbuf(" True ");
    }
    printf("%s ---> %d_%d;  ", common_strbuf, t->to_state, t->to_state2);
    if (eba_accepting(eba, t->to_state, t->to_state2)) printf("accept");
    printf("\n");
  }
}
