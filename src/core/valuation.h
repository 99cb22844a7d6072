// core/valuation.h: parameter and value lists of predicates, the registry of
// quantified variables and their value domains, and the valuation manager in
// which a set of valuations of those variables is one BDD.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>

#include "core/name.h"
#include "dd/dd.h"

// ---- lists -------------------------------------------------------------------

/// A predicate's argument, or a bound variable of a quantifier. Counted memory
/// (common_malloc(sizeof(ParamListStruct))).
struct ParamListStruct {
  Name name;
  int type;  ///< 0 a quantified variable, 1 a constant
  ParamListStruct* next;
};
typedef ParamListStruct* ParamList;

/// One value of a domain or of an argument tuple. `name` is the value's Name;
/// in the binary-code modes an operand value is a value set and `name` holds
/// its handle (valuation_set). `cell` is the element's own identity, dense
/// from 1 and never reused: the binary LTPL mode compares stack values by it.
/// Counted memory; make elements with valuation_cell_new.
struct ValListStruct {
  Name name;
  int cell;
  ValListStruct* next;
};

// ---- registry and domains ----------------------------------------------------
// The formula readers register the quantified variables; the model readers and
// the binary-code translation fill (and reset) the domains.

/// Every quantified variable once, type 0, newest first; a variable's position
/// (the head is 0) selects its BDD variables.
inline constinit ParamList ctlQuantVarList = nullptr;
inline constinit int ctlQuantVarNum = 0;
/// The value domain, newest first; a value's position is its value index.
inline constinit ValList abpdsValList = nullptr;
inline constinit int abpdsValNum = 0;
/// The domain of stack variables; their indices follow those of abpdsValList.
inline constinit ValList abpdsStackValList = nullptr;
inline constinit int abpdsStackValNum = 0;

/// Predicate Name to the argument positions (from 1; 0 for a constant) at which
/// it has a quantified variable. Filled by the CTL and LTPL formula readers.
inline std::multimap<int, int> mc_ctl_insts;
/// Names of the variables quantified over stack symbols. Filled by the CTL and
/// LTPL formula readers.
inline std::set<int> stack_vars;
/// Number of variables quantified over stack symbols. Counted by the CTL and
/// LTPL formula readers.
inline constinit int mc_stack_variable = 0;

// ---- value sets of the binary-code modes -------------------------------------

/// The elements of a value set. They are 64-bit: numbers keep their 32-bit
/// values, while "TOP", the bottom markers and register identities are
/// 2^32 + their Name, so that no pushed constant can be taken for them.
/// Code that still reads the elements as int sees each one cut to its low 32
/// bits (a handle value as its Name), through the conversions below.
class ValuationValues : public std::set<int64_t> {
 public:
  ValuationValues() = default;
  ValuationValues(const std::set<int64_t>& values) : std::set<int64_t>(values) {}
  ValuationValues(const std::set<int>& values) : std::set<int64_t>(values.begin(), values.end()) {}
  ValuationValues& operator=(const std::set<int64_t>& values) {
    std::set<int64_t>::operator=(values);
    return *this;
  }
  ValuationValues& operator=(std::initializer_list<int64_t> values) {
    std::set<int64_t>::operator=(values);
    return *this;
  }
  ValuationValues& operator=(const std::set<int>& values) {
    std::set<int64_t>::operator=(std::set<int64_t>(values.begin(), values.end()));
    return *this;
  }
  operator std::set<int>() const {
    std::set<int> narrow;
    for (int64_t v : *this) narrow.insert(static_cast<int>(static_cast<uint32_t>(v)));
    return narrow;
  }
  friend bool operator==(const ValuationValues& a, const ValuationValues& b) {
    return static_cast<const std::set<int64_t>&>(a) == static_cast<const std::set<int64_t>&>(b);
  }
  friend bool operator==(const ValuationValues& a, const std::set<int64_t>& b) {
    return static_cast<const std::set<int64_t>&>(a) == b;
  }
  friend bool operator==(const ValuationValues& a, const std::set<int>& b) {
    return a == ValuationValues(b);
  }
};

/// The element standing for the Name `handle` ("TOP", a bottom marker, a
/// register): 2^32 + handle.
constexpr int64_t valuation_handle_value(Name handle) { return (int64_t{1} << 32) + handle; }

/// A new empty value set; returns its handle, dense from 1 and never reused.
int valuation_set_new();
/// The set of `handle`, which must be alive.
ValuationValues& valuation_set(int handle);
/// Clears and destroys the set of `handle`.
void valuation_set_destroy(int handle);
/// Whether `handle` names a set that has not been destroyed.
bool valuation_set_alive(int handle);

// ---- list operations ---------------------------------------------------------

/// A new element {name, cell id} in front of `next` (counted). Release lists
/// with deleteVal.
ValList valuation_cell_new(Name name, ValList next);
/// The element of cell id `cell`, or null when it was released.
ValList valuation_cell_from_id(int cell);

/// A new element {param, type} in front of `paramlist`. A type-0 name is also
/// registered in ctlQuantVarList unless it is there already.
ParamList createParam(Name param, int type, ParamList paramlist);
/// A copy of `paramlist` in the same order, registering type-0 names as
/// createParam does, from the last element back to the first.
ParamList paramsCopy(ParamList paramlist);
/// Releases every element.
void deleteParams(ParamList paramList);

/// With mc_check_binary: `list` itself when `value` is in it, else a new
/// element in front, counted in abpdsStackValNum. Otherwise always a new
/// element in front, not counted.
ValList createVal(Name value, ValList list);
/// `value` is a value-set handle, which the call owns from then on. When an
/// element of `list` holds an equal set, `value` is destroyed and `list`
/// returned; else a new element in front, counted in abpdsValNum.
ValList createOperVal(int value, ValList list);
/// Releases every element; the values stay.
void deleteVal(ValList paramList);
/// Enters into abpdsValList (unless already there, counting abpdsValNum) the
/// value at each position i (from 1) of `list` for which mc_ctl_insts holds
/// (key, i).
void add2Vallist(Name key, ValList list);

/// Position (from 0) of `name` in `list`, -1 if absent.
int findVarIndex(ParamList list, Name name);
/// Position (from 0) of `name` in `list`, -1 if absent.
int findValIndex(ValList list, Name name);
/// Position of the first element whose value set equals the set `name`; when
/// none, prints "Error in findOperValIndex, %d\n" and returns -1.
int findOperValIndex(ValList list, int name);
/// Position of a stack value: the element whose cell id is `name` in the binary
/// LTPL mode (mc_LTPL and mc_check_binary), else the element whose name is
/// `name`. When none, prints "%d, %s \n" with the value and its text (empty in
/// the binary-code modes or when `name` is not a Name), the line "Error in
/// findStackValIndex!", and returns -1.
int findStackValIndex(ValList list, Name name);

/// 1 when both lists have the same (name, type) pairs in the same order.
int compareParams(ParamList paramList1, ParamList paramList2);
/// 1 when both lists have the same names in the same order.
int compareVal(ValList paramList1, ValList paramList2);
/// 1 if `input` is registered in ctlQuantVarList with type 0.
int IsVariable(Name input);
/// Walks both lists together: 0 at the first constant parameter that differs
/// from the value at its position and is not "TOP", else 1.
int check_prop_consistent(ParamList list1, ValList list2);

/// Releases every entry with its valList elements (not the values) and its
/// tree.
void nameTreeListDelete(NameTreeList tree);
/// Prints the first entry of `treeList`: "\n Predicate %s: \nAccepting States: ",
/// its tree by print_bal_tree, and a newline. Null prints nothing.
void print_bal_tree_list(NameTreeList treeList);

// ---- valuation manager -------------------------------------------------------
// Variable k (its position in ctlQuantVarList) owns bddValVar[k * step_length]
// to bddValVar[k * step_length + step_length - 1], which hold the binary number
// of its value index, most significant bit first.

inline constinit int step_length = 0;  ///< bits per variable
inline constinit DdManager* CTLBDDMgr = nullptr;
/// The manager's variables in index order (ctlQuantVarNum * step_length); an
/// uncounted array replaced by each init_CTL_BDD_Manager. Variables are never
/// collected, so their references are not released.
inline constinit DdNode* bddValVar = nullptr;
/// The constants of CTLBDDMgr, each holding one reference.
inline constinit DdNode CTLFullset = DD_NONE;
inline constinit DdNode CTLEmptyset = DD_NONE;

/// Releases the registry, the domains and the valuation manager, and puts
/// every global of this header back to start-up: ctlQuantVarList,
/// abpdsValList and abpdsStackValList with their elements (the values stay),
/// mc_ctl_insts and stack_vars emptied, and CTLBDDMgr quit with its
/// constants and bddValVar (other BDDs of CTLBDDMgr are the caller's to
/// release first). The value sets and cell ids are kept: their handles are
/// never reused within a process, and lists elsewhere may still hold them.
void valuation_reset();

/// 0 for 0 values, 1 for 1, else the smallest b with 2^b >= num.
int compute_step_length(int num);
/// Creates CTLBDDMgr for the domains as they are (abpdsValNum values, plus
/// abpdsStackValNum with mc_stack_variable) and ctlQuantVarNum variables, with
/// reordering off; sets step_length, bddValVar, CTLFullset and CTLEmptyset.
void init_CTL_BDD_Manager();

/// The valuations in which `variable` has `value`: the index of `value` is its
/// position in abpdsStackValList plus abpdsValNum for a stack variable in the
/// binary-code or API-usage modes, else its position in abpdsValList. A value
/// missing from its domain gives CTLEmptyset. Returns a referenced BDD.
DdNode build_var_bdd(Name variable, Name value);
/// The valuations in which the registered variable `variable` has the value
/// index `index` (CTLEmptyset for an index below 0). Returns a referenced BDD.
DdNode build_index_bdd(Name variable, int index);
/// The valuations under which the parameter tuple `list1` matches the value
/// tuple `list2` (same length, variables registered): a constant matches an
/// equal value, "TOP" any value, a variable the value's index in abpdsValList.
/// A constant that cannot match gives DD_NONE (no BDD); otherwise returns a
/// referenced BDD.
DdNode build_conj_bdd(ParamList list1, ValList list2);
/// The valuations under which the tuple does not match: CTLFullset when a
/// constant cannot match, else the disjunction of variable != value. Returns a
/// referenced BDD.
DdNode build_disj_bdd(ParamList list1, ValList list2);
/// `bdd` with the bits of the registered variable `var` abstracted
/// existentially. Keeps the caller's reference; returns a referenced BDD.
DdNode varExistAbstract(DdNode bdd, Name var);
