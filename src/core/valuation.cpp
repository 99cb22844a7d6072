// core/valuation.cpp: parameter and value lists, the registry of quantified
// variables and their domains, and the valuation manager.
#include "core/valuation.h"

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/common.h"
#include "core/mcheck.h"

namespace {

// Value sets by handle and list elements by cell id; slot 0 stays empty so
// that 0 is never a handle or a cell.
std::vector<std::unique_ptr<ValuationValues>> valuation_sets(1);
// A cell id is an index into this vector. The pointers are borrowed: deleteVal frees the element
// and nulls its slot, and the vector never shrinks, so an old id cannot come to mean another
// element.
std::vector<ValList> valuation_cells(1, nullptr);

/// The constinit globals of valuation.h, as they stand at start-up.
const common_start_values<ctlQuantVarList, ctlQuantVarNum, abpdsValList, abpdsValNum,
                          abpdsStackValList, abpdsStackValNum, mc_stack_variable, step_length,
                          CTLBDDMgr, bddValVar, CTLFullset, CTLEmptyset>
    valuation_start;

// Links an element without registering it. valuation_register needs this form, because createParam
// with type 0 would call it again before the name is in the list.
ParamList valuation_param_new(Name name, int type, ParamList next) {
  ParamList e = static_cast<ParamList>(common_malloc(sizeof(ParamListStruct)));
  e->name = name;
  e->type = type;
  e->next = next;
  return e;
}

// A new variable goes in front, so the position of every variable registered earlier grows by one.
// Positions select BDD variables, so registration has to be complete before init_CTL_BDD_Manager
// runs and BDDs are built.
void valuation_register(Name param) {
  if (findVarIndex(ctlQuantVarList, param) >= 0) return;
  ctlQuantVarList = valuation_param_new(param, 0, ctlQuantVarList);
  ctlQuantVarNum++;
}

// The range test comes first because callers may pass a number that is not an index into
// name_globals_array.
bool valuation_is_top(Name name) {
  return name >= 0 && name < name_globals_used && std::strcmp(name_globals_array[name], "TOP") == 0;
}

/// `f` with one more reference, for results that are an existing BDD.
DdNode valuation_copy(DdNode f) {
  dd_ref(f);
  return f;
}

/// The valuations in which quantified variable k has value index i: the
/// conjunction of its bits, most significant first. An index below 0 is a
/// value missing from its domain and has no valuation.
DdNode valuation_encode(int k, int i) {
  if (i < 0) return valuation_copy(CTLEmptyset);
  // An unregistered variable arrives as k = -1. That is harmless only with step_length 0, when the
  // loop does not run and the result is CTLFullset.
  assert(k >= 0 || step_length == 0);
  DdNode r = valuation_copy(CTLFullset);
  // Bits are taken from the low end of i and stored from the last variable back. With step_length
  // 3, k = 1 and i = 5 (binary 101), variable 5 is set, 4 is complemented and 3 is set. Bits of i
  // beyond step_length are dropped, so i must be below 2^step_length.
  for (int j = step_length - 1; j >= 0; j--) {
    DdNode bit = bddValVar[k * step_length + j];
    DdNode next;
    if (i & 1) {
      next = dd_and(CTLBDDMgr, r, bit);
    } else {
      DdNode complement = dd_not(CTLBDDMgr, bit);
      next = dd_and(CTLBDDMgr, r, complement);
      dd_deref(CTLBDDMgr, complement);
    }
    dd_deref(CTLBDDMgr, r);
    r = next;
    i >>= 1;
  }
  return r;
}

}  // namespace

// ---- value sets --------------------------------------------------------------

int valuation_set_new() {
  valuation_sets.push_back(std::make_unique<ValuationValues>());
  return static_cast<int>(valuation_sets.size() - 1);
}

// The reference stays valid while further sets are created, because the vector moves only the
// owning pointers. It ends with valuation_set_destroy.
ValuationValues& valuation_set(int handle) {
  assert(handle > 0 && static_cast<size_t>(handle) < valuation_sets.size());
  assert(valuation_sets[static_cast<size_t>(handle)]);
  return *valuation_sets[static_cast<size_t>(handle)];
}

void valuation_set_destroy(int handle) {
  assert(handle > 0 && static_cast<size_t>(handle) < valuation_sets.size());
  // The emptied slot stays in place, so later handles do not shift and this one is not given out
  // again.
  valuation_sets[static_cast<size_t>(handle)].reset();
}

bool valuation_set_alive(int handle) {
  return handle > 0 && static_cast<size_t>(handle) < valuation_sets.size() &&
         valuation_sets[static_cast<size_t>(handle)];
}

// ---- lists -------------------------------------------------------------------

ValList valuation_cell_new(Name name, ValList next) {
  ValList e = static_cast<ValList>(common_malloc(sizeof(ValListStruct)));
  e->name = name;
  // The size before push_back is the slot the element is about to take, which keeps cell id and
  // index equal.
  e->cell = static_cast<int>(valuation_cells.size());
  e->next = next;
  valuation_cells.push_back(e);
  return e;
}

ValList valuation_cell_from_id(int cell) {
  if (cell <= 0 || static_cast<size_t>(cell) >= valuation_cells.size()) return nullptr;
  return valuation_cells[static_cast<size_t>(cell)];
}

ParamList createParam(Name param, int type, ParamList paramlist) {
  ParamList e = valuation_param_new(param, type, paramlist);
  // The registry gets an element of its own, so releasing this list with deleteParams leaves the
  // variable registered.
  if (type == 0) valuation_register(param);
  return e;
}

ParamList paramsCopy(ParamList paramlist) {
  // The tail is copied first, so new variables are registered from the last
  // element back to the first. Lists are argument lists: short.
  if (!paramlist) return nullptr;
  // For (x, y), both new, y is registered first and x then goes in front of it, so x ends at
  // position 0 and y at 1.
  ParamList tail = paramsCopy(paramlist->next);
  return createParam(paramlist->name, paramlist->type, tail);
}

void deleteParams(ParamList paramList) {
  while (paramList) {
    ParamList next = paramList->next;
    common_free(paramList, sizeof(ParamListStruct));
    paramList = next;
  }
}

ValList createVal(Name value, ValList list) {
  if (mc_check_binary) {
    for (ValList v = list; v; v = v->next) {
      if (v->name == value) return list;
    }
    // The count goes up whichever list was passed, so the caller has to keep the result as
    // abpdsStackValList for the two to agree.
    abpdsStackValNum++;
  }
  return valuation_cell_new(value, list);
}

ValList createOperVal(int value, ValList list) {
  const ValuationValues& set = valuation_set(value);
  for (ValList v = list; v; v = v->next) {
    if (v->name == value) return list;  // the very set the list holds already
    if (valuation_set(v->name) == set) {
      // Reached only for a different handle with equal contents, so the set held by the list
      // survives. The caller must not use `value` afterwards.
      valuation_set_destroy(value);
      return list;
    }
  }
  abpdsValNum++;
  return valuation_cell_new(value, list);
}

void deleteVal(ValList paramList) {
  while (paramList) {
    ValList next = paramList->next;
    // Without this, valuation_cell_from_id would return a pointer to freed memory.
    valuation_cells[static_cast<size_t>(paramList->cell)] = nullptr;
    common_free(paramList, sizeof(ValListStruct));
    paramList = next;
  }
}

void add2Vallist(Name key, ValList list) {
  auto range = mc_ctl_insts.equal_range(key);
  if (range.first == range.second) return;
  // Counting starts at 1, so the position 0 recorded for constants never matches. With only (key,
  // 2) stored and a list (a, b, c), just b enters the domain.
  int position = 1;
  for (ValList v = list; v; v = v->next, position++) {
    bool at_variable = false;
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == position) {
        at_variable = true;
        break;
      }
    }
    if (!at_variable || findValIndex(abpdsValList, v->name) >= 0) continue;
    // Inserting in front shifts the index of every value already in the domain, so valuations
    // encoded earlier would no longer fit. The domain must be filled before BDDs are built from
    // it.
    abpdsValList = valuation_cell_new(v->name, abpdsValList);
    abpdsValNum++;
  }
}

int findVarIndex(ParamList list, Name name) {
  int i = 0;
  for (ParamList p = list; p; p = p->next, i++) {
    if (p->name == name) return i;
  }
  return -1;
}

int findValIndex(ValList list, Name name) {
  int i = 0;
  for (ValList v = list; v; v = v->next, i++) {
    if (v->name == name) return i;
  }
  return -1;
}

int findOperValIndex(ValList list, int name) {
  // Sets are compared by content, so every element visited before the match must hold a live
  // handle too.
  const ValuationValues& set = valuation_set(name);
  int i = 0;
  for (ValList v = list; v; v = v->next, i++) {
    if (v->name == name || valuation_set(v->name) == set) return i;
  }
  printf("Error in findOperValIndex, %d\n", name);
  return -1;
}

int findStackValIndex(ValList list, Name name) {
  // Cell ids tell apart two elements that carry the same name, which a comparison by name could
  // not.
  bool by_cell = mc_LTPL && mc_check_binary;
  int i = 0;
  for (ValList v = list; v; v = v->next, i++) {
    if ((by_cell ? v->cell : v->name) == name) return i;
  }
  // In the binary-code modes the value is a cell or set handle, not a Name.
  const char* text = "";
  if (!mc_check_binary && name >= 0 && name < name_globals_used) text = name_globals_array[name];
  printf("%d, %s \n", name, text);
  printf("Error in findStackValIndex!\n");
  return -1;
}

int compareParams(ParamList paramList1, ParamList paramList2) {
  for (; paramList1 && paramList2; paramList1 = paramList1->next, paramList2 = paramList2->next) {
    if (paramList1->name != paramList2->name || paramList1->type != paramList2->type) return 0;
  }
  // Both lists must end together: (a, b) against (a) gives 0, and two empty lists are equal.
  return !paramList1 && !paramList2;
}

int compareVal(ValList paramList1, ValList paramList2) {
  for (; paramList1 && paramList2; paramList1 = paramList1->next, paramList2 = paramList2->next) {
    // In the binary-code modes this compares handles, so equal sets under different handles count
    // as different.
    if (paramList1->name != paramList2->name) return 0;
  }
  return !paramList1 && !paramList2;
}

int IsVariable(Name input) {
  for (ParamList p = ctlQuantVarList; p; p = p->next) {
    if (p->name == input && p->type == 0) return 1;
  }
  return 0;
}

int check_prop_consistent(ParamList list1, ValList list2) {
  for (; list1 && list2; list1 = list1->next, list2 = list2->next) {
    // Only constants are tested. A repeated variable is not: (x, x) against (a, b) gives 1 here,
    // while build_conj_bdd yields CTLEmptyset when a and b have different indices.
    if (list1->type != 0 && list1->name != list2->name && !valuation_is_top(list1->name)) return 0;
  }
  return 1;
}

void nameTreeListDelete(NameTreeList tree) {
  while (tree) {
    NameTreeList next = tree->next;
    deleteVal(tree->valList);
    name_bal_delete(&tree->tree);
    common_free(tree, sizeof(NameTreeListStruct));
    tree = next;
  }
}

void print_bal_tree_list(NameTreeList treeList) {
  if (!treeList) return;
  printf("\n Predicate %s: \nAccepting States: ", name_globals_array[treeList->name]);
  print_bal_tree(treeList->tree);
  printf("\n");
}

// ---- valuation manager -------------------------------------------------------

void valuation_reset() {
  deleteParams(ctlQuantVarList);
  deleteVal(abpdsValList);
  deleteVal(abpdsStackValList);
  mc_ctl_insts.clear();
  stack_vars.clear();
  // The constants belong to the manager, so their references are dropped before it is quit. The
  // manager is null if init_CTL_BDD_Manager has not run.
  if (CTLBDDMgr) {
    dd_deref(CTLBDDMgr, CTLFullset);
    dd_deref(CTLBDDMgr, CTLEmptyset);
    dd_manager_quit(CTLBDDMgr);
  }
  delete[] bddValVar;
  // This has to come last, since it overwrites the pointers that the releases above still read.
  valuation_start.restore();
}

int compute_step_length(int num) {
  if (num <= 0) return 0;
  // The general rule would give 0 bits for a single value; one bit keeps "has this value" distinct
  // from "any valuation". Otherwise 4 values take 2 bits and 5 take 3, which leaves patterns 5 to
  // 7 without a value.
  if (num == 1) return 1;
  int b = 0;
  while ((int64_t{1} << b) < num) b++;
  return b;
}

void init_CTL_BDD_Manager() {
  // Stack values share the number range of ordinary ones. With 3 ordinary and 2 stack values, 5
  // indices need 3 bits, so two quantified variables take 6 BDD variables.
  int values = abpdsValNum + (mc_stack_variable ? abpdsStackValNum : 0);
  step_length = compute_step_length(values);
  int vars = ctlQuantVarNum * step_length;
  CTLBDDMgr = dd_manager_new(vars);
  dd_reorder_auto(CTLBDDMgr, false);
  delete[] bddValVar;
  bddValVar = new DdNode[static_cast<size_t>(vars > 0 ? vars : 1)];
  for (int i = 0; i < vars; i++) bddValVar[i] = dd_ithvar(CTLBDDMgr, i);
  CTLFullset = dd_one(CTLBDDMgr);
  CTLEmptyset = dd_not(CTLBDDMgr, CTLFullset);
}

DdNode build_var_bdd(Name variable, Name value) {
  int index;
  if ((mc_check_binary || mc_API_Usage) && stack_vars.count(variable)) {
    index = findStackValIndex(abpdsStackValList, value);
    // A stack value at position 1 behind 3 ordinary values gets index 4. The test keeps -1 as
    // "missing"; adding the offset to it would select the last ordinary value.
    if (index >= 0) index += abpdsValNum;
  } else {
    index = findValIndex(abpdsValList, value);
  }
  return valuation_encode(findVarIndex(ctlQuantVarList, variable), index);
}

DdNode build_index_bdd(Name variable, int index) {
  return valuation_encode(findVarIndex(ctlQuantVarList, variable), index);
}

// Starts from CTLFullset, so empty tuples match under every valuation. DD_NONE is not a BDD and
// must be tested for before the result goes into any operation, unlike CTLEmptyset, which is an
// ordinary result.
DdNode build_conj_bdd(ParamList list1, ValList list2) {
  DdNode r = valuation_copy(CTLFullset);
  for (; list1 && list2; list1 = list1->next, list2 = list2->next) {
    if (list1->type != 0) {
      if (list1->name == list2->name || valuation_is_top(list1->name)) continue;
      dd_deref(CTLBDDMgr, r);
      return DD_NONE;
    }
    DdNode eq = valuation_encode(findVarIndex(ctlQuantVarList, list1->name),
                                 findValIndex(abpdsValList, list2->name));
    DdNode next = dd_and(CTLBDDMgr, r, eq);
    dd_deref(CTLBDDMgr, eq);
    dd_deref(CTLBDDMgr, r);
    r = next;
  }
  return r;
}

// The complement of build_conj_bdd by De Morgan: (x, y) against (a, b) gives x != a or y != b.
// Empty tuples give CTLEmptyset, as nothing can differ.
DdNode build_disj_bdd(ParamList list1, ValList list2) {
  DdNode r = valuation_copy(CTLEmptyset);
  for (; list1 && list2; list1 = list1->next, list2 = list2->next) {
    if (list1->type != 0) {
      if (list1->name == list2->name || valuation_is_top(list1->name)) continue;
      dd_deref(CTLBDDMgr, r);
      return valuation_copy(CTLFullset);
    }
    DdNode eq = valuation_encode(findVarIndex(ctlQuantVarList, list1->name),
                                 findValIndex(abpdsValList, list2->name));
    // For a value missing from the domain, eq is CTLEmptyset, so its complement makes the whole
    // disjunction CTLFullset.
    DdNode ne = dd_not(CTLBDDMgr, eq);
    dd_deref(CTLBDDMgr, eq);
    DdNode next = dd_or(CTLBDDMgr, r, ne);
    dd_deref(CTLBDDMgr, ne);
    dd_deref(CTLBDDMgr, r);
    r = next;
  }
  return r;
}

DdNode varExistAbstract(DdNode bdd, Name var) {
  int k = findVarIndex(ctlQuantVarList, var);
  // An unregistered variable would give negative bit indices below.
  assert(k >= 0);
  int bits[32];  // a step length never exceeds 31
  // With step_length 3, the variable at position 1 owns bits 3, 4 and 5. With step_length 0 the
  // cube is the constant true and nothing is abstracted.
  for (int j = 0; j < step_length; j++) bits[j] = k * step_length + j;
  DdNode cube = dd_cube(CTLBDDMgr, bits, step_length);
  DdNode r = dd_exist(CTLBDDMgr, bdd, cube);
  dd_deref(CTLBDDMgr, cube);
  return r;
}
