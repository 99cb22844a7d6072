// abpds/abpds.cpp: the alternating Büchi pushdown system: its lists, its
// transitions, the head tables that index them, the accepting-state tree,
// printing and release.
#include "abpds/abpds.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "abpds/head_chains.h"
#include "base/avl.h"
#include "base/common.h"
#include "base/hashtable.h"
#include "base/pool.h"
#include "core/mcheck.h"

namespace {

/// The constinit globals of abpds.h, as they stand at start-up.
const common_start_values<mc_abpds, state_num, stack_num, abpds_trans_num, rightSideListLength,
                          rightSideListLengthMax, rightSideList, innerStateCount, innerStackCount,
                          abpdsStatesList>
    abpds_start;

/// The cells of a prepend-only list of Names by Name, so that an insertion
/// need not walk the list. It holds the list as it stood when its head was the
/// cell `head_id`; cells put in front since are taken in at the next lookup,
/// and any other list (another one, or one released and built anew: cell ids
/// are never reused) is read afresh.
template <class Cell, Name Cell::*kName, int Cell::*kId>
class ListIndex {
 public:
  Cell* find(Cell* head, Name name) {
    sync(head);
    if (name < 0) return nullptr;
    if (name < kDense) return static_cast<size_t>(name) < by_name_.size() ? by_name_[name] : nullptr;
    const auto it = sparse_.find(name);
    return it == sparse_.end() ? nullptr : it->second;
  }

 private:
  // Names are dense, but the states of a binary program are its addresses
  // (and the states derived from them, far above): those go to a hash map.
  static constexpr Name kDense = 1 << 20;

  void clear() {
    by_name_.clear();
    sparse_.clear();
  }

  void sync(Cell* head) {
    if (!head) {
      clear();
      head_id_ = 0;
      return;
    }
    if (head->*kId == head_id_) return;
    std::vector<Cell*> newer;
    Cell* c = head;
    while (c && c->*kId != head_id_) {
      newer.push_back(c);
      c = c->next;
    }
    if (!c) clear();
    // Oldest first, so that the cell nearest the head wins, as a walk finds it.
    for (auto it = newer.rbegin(); it != newer.rend(); ++it) {
      const Name n = (*it)->*kName;
      if (n < 0) continue;
      if (n >= kDense) {
        sparse_[n] = *it;
        continue;
      }
      if (static_cast<size_t>(n) >= by_name_.size()) by_name_.resize(static_cast<size_t>(n) * 2 + 64);
      by_name_[n] = *it;
    }
    head_id_ = head->*kId;
  }

  int head_id_ = 0;
  std::vector<Cell*> by_name_;
  std::unordered_map<Name, Cell*> sparse_;
};

ListIndex<ABPDSCtrlLocationStruct, &ABPDSCtrlLocationStruct::state, &ABPDSCtrlLocationStruct::id>
    state_cells;
ListIndex<ABPDSStackListStruct, &ABPDSStackListStruct::stack, &ABPDSStackListStruct::id> stack_cells;
ListIndex<ValListStruct, &ValListStruct::name, &ValListStruct::cell> value_cells;
ListIndex<ValListStruct, &ValListStruct::name, &ValListStruct::cell> stack_value_cells;
/// The last cell id given to a state or stack-list cell.
int last_cell_id = 0;

/// The collection array grows in steps of this many entries.
constexpr int kRightSideStep = 20;

/// Records come from pools: the fixpoint makes and releases partial rules by
/// the million.
template <class T>
T* abpds_new() {
  return static_cast<T*>(record_pool_of<T>().take());
}

template <class T>
void abpds_free(T* p) {
  record_pool_of<T>().give(p);
}

// ---- head chains ----------------------------------------------------------------------
// Chains are picked by the plain hash (hash AND mask): the alternating
// automata hash their own heads the same way.

auto abpds_chains(ABPDSHeadTable table) { return head_pair_chains(table); }

/// The head (state, stack), created and inserted when missing.
ABPDSHead abpds_head_get(ABPDSHeadTable table, Name state, Name stack) {
  ABPDSHead h = ABPDS_head_find(table, state, stack);
  return h ? h : ABPDS_head_table_insert(table, ABPDS_head_create(state, stack));
}

ABPDSRule abpds_rule_new(ABPDSTransition trans, ABPDSRule next) {
  ABPDSRule r = abpds_new<ABPDSRuleStruct>();
  r->rule = trans;
  r->next = next;
  return r;
}

void abpds_rules_free(ABPDSRule r) {
  while (r) {
    ABPDSRule next = r->next;
    abpds_free(r);
    r = next;
  }
}

/// Whether an earlier member than `m` of the list starting at `first` has
/// m's head (state, stack1).
bool abpds_head_seen(ABPDSRightSideofTransition first, ABPDSRightSideofTransition m) {
  for (ABPDSRightSideofTransition e = first; e != m; e = e->next) {
    if (e->state == m->state && e->stack1 == m->stack1) return true;
  }
  return false;
}

/// Files `trans` once under each distinct head of its members, in member
/// order; in front of each head's rules, or behind them when `append`.
void abpds_file_backward(ABPDSHeadTable table, ABPDSTransition trans, bool append) {
  for (ABPDSRightSideofTransition m = trans->rightSide; m; m = m->next) {
    if (abpds_head_seen(trans->rightSide, m)) continue;
    ABPDSHead h = abpds_head_get(table, m->state, m->stack1);
    if (!append) {
      h->rules = abpds_rule_new(trans, h->rules);
      continue;
    }
    ABPDSRule* tail = &h->rules;
    while (*tail) tail = &(*tail)->next;
    *tail = abpds_rule_new(trans, nullptr);
  }
}

// ---- equality of filed transitions -------------------------------------------------------

/// The member's aux as an integer: a Binding's id from the saturation's
/// levels on, a Name at index 0.
int abpds_aux(const ABPDSRightSideStruct* m) {
  return m->index != 0 ? m->aux.Binding.id : m->aux.rel;
}

}  // namespace

bool abpds_same_transition(ABPDSTransition trans, ABPDSTransition stored) {
  return trans->fromState == stored->fromState && trans->fromStack == stored->fromStack &&
         trans->rel == stored->rel && trans->bdd == stored->bdd &&
         abpds_members_within(trans->rightSide, stored->rightSide) &&
         abpds_members_within(stored->rightSide, trans->rightSide) &&
         abpds_labels_within(trans->label, stored->label, false) &&
         abpds_labels_within(stored->label, trans->label, true);
}

bool abpds_same_member(const ABPDSRightSideStruct* a, const ABPDSRightSideStruct* b) {
  return a->state == b->state && a->index == b->index && abpds_aux(a) == abpds_aux(b) &&
         a->stack1 == b->stack1;
}

bool abpds_members_within(ABPDSRightSideofTransition a, ABPDSRightSideofTransition b) {
  for (; a; a = a->next) {
    bool found = false;
    for (ABPDSRightSideofTransition e = b; e && !found; e = e->next) {
      found = abpds_same_member(a, e);
    }
    if (!found) return false;
  }
  return true;
}

bool abpds_labels_within(ABPDSTransLabel probe, ABPDSTransLabel l, bool with_state) {
  for (; probe; probe = probe->next) {
    bool found = false;
    for (ABPDSTransLabel e = l; e && !found; e = e->next) {
      found = e->index == probe->index && e->Binding == probe->Binding &&
              (!with_state || e->state == probe->state);
    }
    if (!found) return false;
  }
  return true;
}

namespace {

// ---- accepting states -------------------------------------------------------------------



ABPDSAcceptingStateList abpds_accepting_find(ABPDSAcceptingStateList tree, Name state) {
  while (tree && tree->state != state) tree = state < tree->state ? tree->left : tree->right;
  return tree;
}

/// The answers of the state-and-symbol acceptance test for one tree, by pair:
/// the fixpoint asks the same pairs at every level, and the fallback joins and
/// interns two texts. An answer stands until the tree changes (an insertion or
/// the release of its nodes). The first question of a pair still interns its
/// key, so Names are numbered as without the answers. Outside the counted
/// memory, so that the run's memory figures stay those of the tables.
class AcceptanceAnswers {
 public:
  /// The slot of (state, stack) in the answers of `tree`; `known` tells
  /// whether it holds an answer.
  struct Slot {
    ABPDSAcceptingStateList* node;
    bool known;
  };

  Slot lookup(ABPDSAcceptingStateList tree, Name state, Name stack) {
    if (tree != tree_) {
      forget();
      tree_ = tree;
    }
    if ((used_ + 1) * 4 > answers_.size() * 3) grow();
    const uint64_t key = abpds_pair_key(state, stack);
    Answer* a = &answers_[abpds_pair_slot(key, answers_.size())];
    while (a->key != key && a->key != kAbpdsNoPair) a = next(a);
    if (a->key == kAbpdsNoPair) {
      *a = Answer{key, nullptr};
      used_++;
      return {&a->node, false};
    }
    return {&a->node, true};
  }

  void forget() {
    if (used_ == 0) return;
    std::fill(answers_.begin(), answers_.end(), Answer{kAbpdsNoPair, nullptr});
    used_ = 0;
  }

 private:
  struct Answer {
    uint64_t key;
    ABPDSAcceptingStateList node;
  };
  Answer* next(Answer* a) { return a + 1 == answers_.data() + answers_.size() ? answers_.data() : a + 1; }
  void grow() {
    std::vector<Answer> old(answers_.empty() ? 1024 : answers_.size() * 2, Answer{kAbpdsNoPair, nullptr});
    old.swap(answers_);
    for (const Answer& o : old) {
      if (o.key == kAbpdsNoPair) continue;
      Answer* a = &answers_[abpds_pair_slot(o.key, answers_.size())];
      while (a->key != kAbpdsNoPair) a = next(a);
      *a = o;
    }
  }

  ABPDSAcceptingStateList tree_ = nullptr;
  std::vector<Answer> answers_;
  size_t used_ = 0;
};

AcceptanceAnswers acceptance_answers;

// ---- printing ----------------------------------------------------------------------------

const char* abpds_text(Name n) { return name_globals_array[n]; }

void abpds_print_member(ABPDSRightSideofTransition m) {
  const char* state = abpds_text(m->state);
  const Name aux = m->aux.rel;
  // Binary-code symbols and values are value-set handles: they print as numbers.
  if (mc_check_binary) {
    if (m->stack2 != 0) {
      if (aux != 0) {
        printf("<[%s,%d],%d %d>", state, aux, m->stack1, m->stack2);
      } else {
        printf("<%s,%d %d>", state, m->stack1, m->stack2);
      }
    } else if (aux != 0) {
      printf("<[%s,%d],%d>", state, aux, m->stack1);
    } else {
      printf("<%s,%d>", state, m->stack1);
    }
    return;
  }
  if (m->stack2 != 0) {
    if (aux != 0) {
      printf("<[%s,%s],%s %s>", state, abpds_text(aux), abpds_text(m->stack1),
             abpds_text(m->stack2));
    } else {
      printf("<%s,%s %s>", state, abpds_text(m->stack1), abpds_text(m->stack2));
    }
  } else if (aux != 0) {
    printf("<[%s,%s],%s>", state, abpds_text(aux), abpds_text(m->stack1));
  } else {
    printf("<%s,%s>", state, abpds_text(m->stack1));
  }
}

void abpds_print_if_asked(ABPDSTransition trans) {
  if (mc_verbose > 2 || isdebug) ABPDSPrintTransition(trans);
}

}  // namespace

// ---- run state ----------------------------------------------------------------------------

void abpds_reset() {
  ABPDSDestory(&mc_abpds);
  acceptance_answers.forget();
  if (rightSideList) {
    common_free(rightSideList,
                static_cast<size_t>(rightSideListLengthMax) * sizeof(ABPDSRightSideofTransition));
  }
  backup_stack.clear();
  ABPDSDestoryStateList(abpdsStatesList);
  abpds_start.restore();
}

// ---- construction -----------------------------------------------------------------------

AlternatingBuchiPushdownSystem ABPDSInitial() {
  AlternatingBuchiPushdownSystem abpds{};
  abpds.transList = ABPDS_head_table_empty();
  sharp = name_create("sharp");
  backup_stack.clear();
  if (!mc_check_binary) {
    // Inserted first, so that sharp stays the last cell of the stack list.
    ABPDSInsert2StackList(&abpds.stackList, sharp);
    backup_stack.insert(sharp);
  }
  return abpds;
}

void ABPDSInsert2StateList(ABPDSCtrlLocation* list, Name state) {
  if (state_cells.find(*list, state)) return;
  ABPDSCtrlLocation c = abpds_new<ABPDSCtrlLocationStruct>();
  c->state = state;
  c->id = ++last_cell_id;
  c->next = *list;
  *list = c;
  state_num++;
}

ABPDSStackList ABPDSInsert2StackList(ABPDSStackList* list, Name stack) {
  if (!mc_check_binary) {
    if (ABPDSStackList c = stack_cells.find(*list, stack)) return c;
  } else {
    for (ABPDSStackList c = *list; c; c = c->next) {
      if (c->stack == stack) return c;
      if (valuation_set(c->stack) == valuation_set(stack)) {
        valuation_set_destroy(stack);
        return c;
      }
    }
  }
  ABPDSStackList c = abpds_new<ABPDSStackListStruct>();
  c->stack = stack;
  c->id = ++last_cell_id;
  c->next = *list;
  *list = c;
  stack_num++;
  if (!mc_check_binary && !mc_API_Usage && !value_cells.find(abpdsValList, stack)) {
    abpdsValList = valuation_cell_new(stack, abpdsValList);
    abpdsValNum++;
  }
  return c;
}

ValList PDSInsert2StackList(ValList* list, Name stack) {
  if (!mc_check_binary) {
    if (ValList c = stack_value_cells.find(*list, stack)) return c;
  } else {
    for (ValList c = *list; c; c = c->next) {
      if (c->name == stack) return c;
      if (valuation_set(c->name) == valuation_set(stack)) {
        valuation_set_destroy(stack);
        return c;
      }
    }
  }
  *list = valuation_cell_new(stack, *list);
  stack_num++;
  return *list;
}

ABPDSRightSideofTransition ABPDSInitRightSideofTransition(Name state, int index, Name stack1,
                                                          Name stack2) {
  ABPDSRightSideofTransition m = abpds_new<ABPDSRightSideStruct>();
  m->state = state;
  m->index = index;
  m->aux.rel = 0;
  m->stack1 = stack1;
  m->stack2 = stack2;
  m->next = nullptr;
  return m;
}

ABPDSTransition ABPDSCreateTransition(Name fromState, Relation rel, Name fromStack,
                                      ABPDSRightSideofTransition rightSide) {
  ABPDSTransition t = abpds_new<ABPDSTransitionStruct>();
  t->fromState = fromState;
  t->fromStack = fromStack;
  t->rel = rel;
  t->var = 0;
  t->bdd = DD_NONE;
  t->rightSide = rightSide;
  t->label = nullptr;
  t->next = nullptr;
  return t;
}

ABPDSTransLabel CreateABPDSTransLabel(Name state, DdNode bdd, int index) {
  ABPDSTransLabel l = abpds_new<ABPDSTransLabelStruct>();
  l->state = state;
  l->Binding = bdd;
  l->index = index;
  l->next = nullptr;
  return l;
}

// ---- accepting states -----------------------------------------------------------------

bool ABPDSAppend2AcceptingStateList(ABPDSAcceptingStateList* tree, Name state, DdNode bdd,
                                    bool per_symbol) {
  acceptance_answers.forget();
  ABPDSAcceptingStateList node = *tree;
  if (!node) {
    node = abpds_new<ABPDSAcceptingStateStruct>();
    node->state = state;
    node->Binding = bdd;
    node->bal = 0;
    node->per_symbol = per_symbol;
    node->right = nullptr;
    node->left = nullptr;
    *tree = node;
    return true;
  }
  if (state == node->state) {
    dd_deref(CTLBDDMgr, node->Binding);
    node->Binding = bdd;
    // A key made for a state and a symbol keeps answering for them.
    node->per_symbol = node->per_symbol || per_symbol;
    return false;
  }
  // A subtree that did not grow leaves every balance above it as it was.
  if (state < node->state) {
    if (!ABPDSAppend2AcceptingStateList(&node->left, state, bdd, per_symbol)) return false;
    node->bal = static_cast<signed char>(node->bal - 1);
  } else {
    if (!ABPDSAppend2AcceptingStateList(&node->right, state, bdd, per_symbol)) return false;
    node->bal = static_cast<signed char>(node->bal + 1);
  }
  switch (node->bal) {
    case 0:
      return false;
    case 1:
    case -1:
      return true;
    case 2:
      avl_rotate_left(tree);
      return false;
    case -2:
      avl_rotate_right(tree);
      return false;
    default:
      common_error("name_bal_insert: strange bal value; can't happen??");
  }
}

DdNode ABPDSCheckStateAcceptiness(ABPDSAcceptingStateList tree, Name state, Name stack) {
  ABPDSAcceptingStateList node = abpds_accepting_find(tree, state);
  if (!node && stack != 0 && !mc_check_binary) {
    // No answers for an empty tree: there is nothing to forget when a new
    // run starts with one, and every question must intern its key.
    AcceptanceAnswers::Slot answer{&node, false};
    if (tree) answer = acceptance_answers.lookup(tree, state, stack);
    if (!answer.known) {
      // Interned, not only looked up, so that Names are numbered as in every
      // run; the key answers only when it was made for a state and a symbol,
      // never because a state happens to be spelt like the two together.
      std::string key = abpds_text(state);
      key += abpds_text(stack);
      node = abpds_accepting_find(tree, name_create(key.c_str()));
      if (node && !node->per_symbol) node = nullptr;
      *answer.node = node;
    }
    node = *answer.node;
  }
  if (!node) return DD_NONE;
  return mc_CTPL ? node->Binding : DdNode{1};
}

// ---- head tables ----------------------------------------------------------------------

unsigned long compute_hash_value(Name state, Name stack) {
  const uint32_t s = static_cast<uint32_t>(state);
  const uint32_t n = static_cast<uint32_t>(stack);
  return s * s + 2u * n * n;
}

ABPDSHeadTable ABPDS_head_table_empty() {
  ABPDSHeadTable table = abpds_new<ABPDSHeadTableStruct>();
  *table = ABPDSHeadTableStruct{};
  abpds_chains(table).create();
  return table;
}

ABPDSHead ABPDS_head_create(Name state, Name stack) {
  // Heads stay outside the counted memory.
  return new ABPDSHeadStruct{state, stack, compute_hash_value(state, stack), nullptr, nullptr};
}

ABPDSHead ABPDS_head_find(ABPDSHeadTable table, Name state, Name stack) {
  if (!table || !table->data) return nullptr;
  return abpds_chains(table).find(compute_hash_value(state, stack), HeadPairKey{state, stack});
}

ABPDSHead ABPDS_head_table_insert(ABPDSHeadTable table, ABPDSHead head) {
  ABPDSHead in =
      abpds_chains(table).insert(head, HeadPairKey{head->state, head->stack}, table->fill);
  if (in != head) {
    ABPDS_head_delete(head);
    return in;
  }
  table->fill++;
  return head;
}

int ABPDS_head_compare(ABPDSHead h1, ABPDSHead h2) {
  if (h1->state != h2->state) return h2->state > h1->state ? 1 : -1;
  if (h1->stack != h2->stack) return h2->stack > h1->stack ? 1 : -1;
  return 0;
}

void ABPDSAppend2TransListFWD(ABPDSHeadTable table, ABPDSTransition trans) {
  if (!trans) return;
  abpds_print_if_asked(trans);
  ABPDSHead h = abpds_head_get(table, trans->fromState, trans->fromStack);
  h->rules = abpds_rule_new(trans, h->rules);
  abpds_trans_num++;
}

void ABPDSAppend2TransList(ABPDSHeadTable table, ABPDSTransition trans) {
  if (!trans) return;
  abpds_print_if_asked(trans);
  abpds_file_backward(table, trans, false);
}

int ABPDSStrictAppend2TransList(ABPDSHeadTable table, ABPDSTransition trans) {
  if (trans->rightSide) {
    ABPDSHead h = ABPDS_head_find(table, trans->rightSide->state, trans->rightSide->stack1);
    for (ABPDSRule r = h ? h->rules : nullptr; r; r = r->next) {
      if (r->rule && abpds_same_transition(trans, r->rule)) {
        ABPDSDestoryTransition(trans);
        return 0;
      }
    }
  }
  abpds_file_backward(table, trans, true);
  return 1;
}

void RemoveHeadTable(ABPDSHeadTable table, ABPDSTransition trans) {
  // Undoes one backward filing, which gave each distinct head one record.
  for (ABPDSRightSideofTransition m = trans->rightSide; m; m = m->next) {
    if (abpds_head_seen(trans->rightSide, m)) continue;
    ABPDSHead h = abpds_head_get(table, m->state, m->stack1);
    for (ABPDSRule r = h->rules; r; r = r->next) {
      if (r->rule == trans) {
        r->rule = nullptr;
        break;
      }
    }
  }
}

ABPDSRightSideofTransition* ABPDSFindRightSide(ABPDSHeadTable table, Name state, Name stack) {
  rightSideListLength = 0;
  ABPDSHead h = ABPDS_head_find(table, state, stack);
  if (!h) return nullptr;
  for (ABPDSRule r = h->rules; r; r = r->next) {
    if (!r->rule) continue;  // blanked by RemoveHeadTable
    if (rightSideListLength == rightSideListLengthMax) {
      const size_t old_bytes =
          static_cast<size_t>(rightSideListLengthMax) * sizeof(ABPDSRightSideofTransition);
      const size_t new_bytes = old_bytes + kRightSideStep * sizeof(ABPDSRightSideofTransition);
      rightSideList = static_cast<ABPDSRightSideofTransition*>(
          rightSideList
              ? common_realloc(rightSideList, new_bytes, static_cast<long>(new_bytes - old_bytes))
              : common_malloc(new_bytes));
      rightSideListLengthMax += kRightSideStep;
    }
    rightSideList[rightSideListLength++] = r->rule->rightSide;
  }
  return rightSideList;
}

void ABPDSFindOneRightSide(ABPDSHeadTable table, Name state, Name stack) {
  rightSideListLength = 0;
  ABPDSHead h = ABPDS_head_find(table, state, stack);
  if (!h) return;
  for (ABPDSRule r = h->rules; r; r = r->next) {
    if (r->rule) {
      rightSideListLength = 1;
      return;
    }
  }
}

// ---- release --------------------------------------------------------------------------

void ABPDSDestoryRightSideofTransition(ABPDSRightSideofTransition list) {
  while (list) {
    ABPDSRightSideofTransition next = list->next;
    if (mc_CTPL && list->index != 0) dd_deref(CTLBDDMgr, list->aux.Binding);
    abpds_free(list);
    list = next;
  }
}

void ABPDSDestoryTransition(ABPDSTransition trans) {
  ABPDSDestoryRightSideofTransition(trans->rightSide);
  for (ABPDSTransLabel l = trans->label; l;) {
    ABPDSTransLabel next = l->next;
    dd_deref(CTLBDDMgr, l->Binding);
    abpds_free(l);
    l = next;
  }
  dd_deref(CTLBDDMgr, trans->bdd);
  abpds_free(trans);
}

void ABPDSDestoryTransList(ABPDSTransition list) {
  while (list) {
    ABPDSTransition next = list->next;
    ABPDSDestoryTransition(list);
    list = next;
  }
}

void ABPDS_head_compact(ABPDSHead head) {
  for (ABPDSRule* link = &head->rules; ABPDSRule r = *link;) {
    if (r->rule) {
      // The walk that follows a compaction reads every rule kept: their
      // records are fetched meanwhile.
      __builtin_prefetch(r->rule);
      link = &r->next;
    } else {
      *link = r->next;
      abpds_free(r);
    }
  }
}

void ABPDS_head_delete(ABPDSHead head) {
  abpds_rules_free(head->rules);
  delete head;
}

void ABPDS_head_table_delete(ABPDSHeadTable table) {
  if (!table) return;
  auto chains = abpds_chains(table);
  if (table->data) chains.for_each([](ABPDSHead h) { ABPDS_head_delete(h); });
  chains.destroy();
  abpds_free(table);
}

void ABPDSDestoryAcceptingStateList(ABPDSAcceptingStateList tree) {
  if (!tree) return;
  acceptance_answers.forget();
  ABPDSDestoryAcceptingStateList(tree->left);
  ABPDSDestoryAcceptingStateList(tree->right);
  dd_deref(CTLBDDMgr, tree->Binding);
  abpds_free(tree);
}

void ABPDSDestoryStateList(ABPDSCtrlLocation list) {
  while (list) {
    ABPDSCtrlLocation next = list->next;
    abpds_free(list);
    list = next;
  }
}

void ABPDSDestoryStackList(ABPDSStackList list) {
  while (list) {
    ABPDSStackList next = list->next;
    if (mc_check_binary && valuation_set_alive(list->stack)) valuation_set_destroy(list->stack);
    abpds_free(list);
    list = next;
  }
}

void ABPDSDestory(AlternatingBuchiPushdownSystem* abpds) {
  name_stack_delete(&abpds->startStack);
  ABPDSDestoryAcceptingStateList(abpds->acceptingStateList);
  abpds->acceptingStateList = nullptr;
  ABPDSDestoryStackList(abpds->stackList);
  abpds->stackList = nullptr;
  ABPDSDestoryStateList(abpds->ctrlList);
  abpds->ctrlList = nullptr;
  ABPDSDestoryTransList(abpds->trans);
  abpds->trans = nullptr;
  ABPDS_head_table_delete(abpds->transList);
  abpds->transList = nullptr;
}

// ---- printing -------------------------------------------------------------------------

void ABPDSPrintTransition(ABPDSTransition trans) {
  if (mc_check_binary) {
    printf("<%s,%d> --> {", abpds_text(trans->fromState), trans->fromStack);
  } else {
    printf("<%s,%s> --> {", abpds_text(trans->fromState), abpds_text(trans->fromStack));
  }
  for (ABPDSRightSideofTransition m = trans->rightSide; m; m = m->next) abpds_print_member(m);
  printf("}\n");
}

void printAcceptingState(ABPDSAcceptingStateList tree) {
  if (!tree) return;
  printf("%s", abpds_text(tree->state));
  if (tree->Binding != DD_NONE) dd_print_minterms(CTLBDDMgr, tree->Binding, stdout);
  printf(";");
  printAcceptingState(tree->left);
  printAcceptingState(tree->right);
}

void ABPDSDisplay(AlternatingBuchiPushdownSystem*) {}
