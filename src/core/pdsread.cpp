// core/pdsread.cpp: the actions of the pushdown-system reader (declarations,
// guards, start configuration, rules of both forms, atoms and assignments)
// and the model-file drivers with their front-end runs.
#include "core/pdsread.h"

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/common.h"
#include "base/process.h"
#include "core/bdd.h"
#include "core/expr.h"
#include "core/mcheck.h"
#include "core/pds.h"
#include "core/seam_abpds.h"
#include "core/seam_ltpl.h"
#include "core/variables.h"

extern char* pdstext;

namespace {

// The front ends, run from the working directory.
constexpr const char* kCFrontEnd = "./cbmc-4.1/src/goto-instrument/goto-instrument";
constexpr const char* kAndroidFrontEnd = "./smali/baksmali/build/libs/baksmali";
constexpr const char* kFrontEndOutput = "tmp.pds";

// More bits than this in one block could not be laid out anyway; the bound
// keeps the bit counter far from overflow.
constexpr long long kMaxBlockBits = 1 << 24;

const char* pdsread_text(Name n) { return name_globals_array[n]; }

// ---- declarations ---------------------------------------------------------------

block_t* pdsread_global = nullptr;  // the global block being declared, if any
block_t* pdsread_locals = nullptr;  // local blocks, the last declared first
block_t* pdsread_block = nullptr;   // the block that takes the next variable
ident_t** pdsread_tail = nullptr;   // where its next variable goes
long long pdsread_bits = 0;         // its bit counter
block_t* pdsread_made = nullptr;    // the block list of the last model read

int pdsread_block_bits(const block_t* blk) {
  int bits = 0;
  for (const ident_t* id = blk->idents; id; id = id->next)
    bits = id->index + (id->type ? id->type : 1) * (id->dim ? id->dim : 1);
  return bits;
}

/// Releases the blocks of the model read before. Their compiled properties
/// are BDDs of the manager that the new layout replaces, so only the records
/// go.
void pdsread_free_blocks(block_t* blk) {
  while (blk) {
    block_t* next = blk->next;
    for (ident_t* id = blk->idents; id;) {
      ident_t* n = id->next;
      common_free(id, sizeof(ident_t));
      id = n;
    }
    for (prop_t* p = blk->props; p;) {
      prop_t* n = p->next;
      common_free(p, sizeof(prop_t));
      p = n;
    }
    name_set_delete(&blk->names);
    common_free(blk, sizeof(block_t));
    blk = next;
  }
}

/// Control states and stack symbols that would merge with the start-stack
/// states of post*: "__s__" and "__s<digits>__".
void pdsread_check_reserved(Name n) {
  if (!n) return;
  const char* t = pdsread_text(n);
  const size_t len = strlen(t);
  if (len < 5 || strncmp(t, "__s", 3) != 0 || strcmp(t + len - 2, "__") != 0) return;
  for (size_t i = 3; i < len - 2; ++i)
    if (t[i] < '0' || t[i] > '9') return;
  pdserror("reserved name");
}

// ---- guards ---------------------------------------------------------------------

pds_guard_place pdsread_place = pds_in_rule;

/// The occurrence that `v` denotes where the guard stands; "invalid
/// identifier" when no visible variable has its name.
identref_t* pdsread_resolve(pds_varref v) {
  identref_t* r = nullptr;
  switch (pdsread_place) {
    case pds_in_rule:
      if (v.primes == 0)
        r = find_ident(pds_y1, v.name, ppvars, ypvars);
      else if (v.primes == 1)
        r = find_ident(pds_y2, v.name, pvars, pds_y2 ? yvars : nullptr);
      else
        r = find_ident(pds_y3, v.name, nullptr, yppvars);
      break;
    case pds_in_start_state:
      if (v.primes == 0) r = find_ident(0, v.name, pvars, nullptr);
      break;
    case pds_in_start_symbol:
      if (v.primes == 0) r = find_ident(pds_y1, v.name, nullptr, yvars);
      break;
  }
  if (!r) pdserror("invalid identifier");
  return r;
}

void pdsread_check_subscript(const identref_t* r, FormulaTree sub) {
  if (r->ident->dim > 0 && !sub) pdserror("missing subscript");
  if (r->ident->dim == 0 && sub) pdserror("unexpected subscript");
}

/// The referenced BDD of a guard (true without one); the tree is released.
DdNode pdsread_guard_bdd(FormulaTree guard) {
  if (!guard) return dd_one(mc_mgr);
  DdNode bdd = build_expr(guard);
  free_expr_tree(guard);
  return bdd;
}

// ---- start configuration ----------------------------------------------------------

struct pdsread_start_entry {
  Name symbol;
  DdNode bdd;  // the frame's condition (referenced); none in CTL mode
};

Name pdsread_start_name = 0;
std::vector<pdsread_start_entry> pdsread_start_stack;

/// The reader's state that pdsread_reset puts back, as it stands at start-up:
/// the globals of pdsread.h and this file's own.
const common_start_values<assign_map, assign_pair_p, pds_p1, pds_y1, pds_p2, pds_y2, pds_y3,
                          pp_current_label, pdsread_rule_count, pdsread_global, pdsread_locals,
                          pdsread_block, pdsread_tail, pdsread_bits, pdsread_made, pdsread_place,
                          pdsread_start_name>
    pdsread_start;

// ---- atoms ------------------------------------------------------------------------

/// The mc_atoms entry named `name` whose value list equals `list`, put at the
/// head of mc_atoms when there is none (it then takes `list`; otherwise the
/// list is released).
NameTreeList pdsread_atom_entry(Name name, ValList list, int length) {
  for (NameTreeList e = mc_atoms; e; e = e->next)
    if (e->name == name && compareVal(e->valList, list)) {
      deleteVal(list);
      return e;
    }
  NameTreeList e = static_cast<NameTreeList>(common_malloc(sizeof(NameTreeListStruct)));
  e->name = name;
  e->valList = list;
  e->length = length;
  e->tree = nullptr;
  e->next = mc_atoms;
  mc_atoms = e;
  return e;
}

bool pdsread_formula_predicate(Name name) { return mc_ctl_insts.count(name) > 0; }

void pdsread_atom_predicate(Name f, FormulaTree args) {
  if (!pp_current_label || !pdsread_formula_predicate(f)) return;
  std::vector<Name> values;
  for (FormulaTree p = args; p; p = p->right) {
    common_strbuf_new();
    print_etree(p->left);
    values.push_back(name_create(common_strbuf));
  }
  ValList list = nullptr;
  for (auto it = values.rbegin(); it != values.rend(); ++it) list = valuation_cell_new(*it, list);
  pdsread_offer_operand_values(f, list);
  NameTreeList e = pdsread_atom_entry(f, list, static_cast<int>(values.size()));
  name_bal_insert(&e->tree, pp_current_label);
}

void pdsread_atom_expression(FormulaTree expr) {
  const Name zero = name_create("ZERO");
  if (!pp_current_label || !pdsread_formula_predicate(zero)) return;
  const Name n = build_prop(expr);
  if (!n || findValIndex(abpdsValList, n) < 0) return;
  NameTreeList e = pdsread_atom_entry(zero, valuation_cell_new(n, nullptr), 1);
  name_bal_insert(&e->tree, pp_current_label);
}

// ---- drivers ------------------------------------------------------------------------

void pdsread_reset_lists() {
  quantlist = nullptr;
  name_tree_delete(&mc_localtree);
  nameTreeListDelete(mc_atoms);
  mc_atoms = nullptr;
}

/// Reads the open model file `f` and closes it; the parser's result.
int pdsread_parse(FILE* f) {
  pds_scan_file(f);
  pdsread_rule_count = 0;
  pds_p1 = pds_y1 = pds_p2 = pds_y2 = pds_y3 = 0;
  pp_current_label = 0;
  pdsread_place = pds_in_rule;
  int result = pdsparse();
  fclose(f);
  return result;
}

void pdsread_check_start() {
  if (!mc_logic_lang_CTL && !mc_pds.start_stack)
    common_error("PushdownSystem does not have a start configuration!\n");
}

void pdsread_create_maps() {
  assign_map = new std::map<int, int>();
  assign_pair_p = new std::pair<int, int>();
}

void pdsread_destroy_maps() {
  mc_ctl_insts.clear();
  delete assign_map;
  assign_map = nullptr;
  delete assign_pair_p;
  assign_pair_p = nullptr;
}

void pdsread_run_c_front_end(const char* model) {
  process_unlink(kFrontEndOutput);
  const char* option = mc_abstraction ? "--show-goto-functions-refined" : "--show-goto-functions";
  const char* const argv[] = {kCFrontEnd, option, model, nullptr};
  process_run(argv, kFrontEndOutput);
  // The output file exists once the run was tried; a front end that wrote
  // nothing into it (or could not run) has written no model.
  struct stat st;
  if (stat(kFrontEndOutput, &st) == 0 && st.st_size == 0) process_unlink(kFrontEndOutput);
}

void pdsread_run_android_front_end(const char* model, bool split) {
  process_unlink(kFrontEndOutput);
  if (split) {
    const char* const argv[] = {kAndroidFrontEnd, "-e", "0", model, "operator_name.txt", nullptr};
    process_run(argv, nullptr);
  } else {
    const char* const argv[] = {kAndroidFrontEnd, "-e0", model, "operator_name.txt", nullptr};
    process_run(argv, nullptr);
  }
}

}  // namespace

// ==== drivers =========================================================================

FILE* pdsread_open_input(const char* filename, bool android_split) {
  enum { plain, benign, satisfies } kind = plain;
  const char* input = filename;
  if (mc_API_Usage && !mc_android) {
    pdsread_run_c_front_end(filename);
    kind = satisfies;
  } else if (mc_API_Usage || mc_android) {
    pdsread_run_android_front_end(filename, android_split);
    kind = benign;
  }
  if (kind != plain) input = kFrontEndOutput;
  FILE* f = common_fopen_regular(input);
  if (f) return f;
  switch (kind) {
    case benign:
      common_error("modelfile %s not found, the program is regarded as benign!", input);
    case satisfies:
      common_error("modelfile %s not found, the program is regarded to satisfy the formula!",
                   input);
    default:
      common_error("modelfile %s not found", input);
  }
}

void parse_pds(const char* filename) {
  mc_pds = pds_empty();
  pdsread_reset_lists();
  if (!sharp) sharp = name_create("sharp");
  FILE* f = common_fopen_regular(filename);
  if (!f) common_error("modelfile %s not found", filename);
  if (pdsread_parse(f))
    common_error("parse errors encountered while reading pds: token: %s", pdstext ? pdstext : "");
  pdsread_check_start();
}

void build_epds(const char* filename) {
  abpdsValList = nullptr;
  abpdsValNum = 0;
  pdsread_reset_lists();
  mc_pds = pds_empty();
  if (!sharp) sharp = name_create("sharp");
  pdsread_create_maps();
  FILE* f = pdsread_open_input(filename, false);
  if (pdsread_parse(f)) common_error("parse errors encountered while reading pds");
  if (!mc_pds.transitions) common_error("PushdownSystem does not have any transition rule!\n");
  pdsread_check_start();
  pdsread_destroy_maps();
  if (mc_stack_variable) abpdsStackValNum = pdsread_registered_symbols();
  pdsread_build_efa();
}

void build_abpds(const char* filename) {
  abpdsValList = nullptr;
  abpdsValNum = 0;
  pdsread_reset_lists();
  pdsread_ctl_initial();
  if (!sharp) sharp = name_create("sharp");
  FILE* f = pdsread_open_input(filename, true);
  pdsread_create_maps();
  if (pdsread_parse(f)) common_error("parse errors encountered while reading pds");
  // The alternating system holds the product with the formula, which may have
  // no rule for a model that has some; the model's own rules decide.
  if (pdsread_rule_count == 0)
    common_error("PDS has no transition rule, the formula is regarded as true!");
  pdsread_destroy_maps();
}

void pdsread_reset() {
  delete assign_map;
  delete assign_pair_p;
  nameTreeListDelete(mc_atoms);
  mc_atoms = nullptr;
  if (mc_blocks && mc_blocks == pdsread_made) {
    mc_blocks = mc_maxblock = nullptr;
    name_tree_delete(&mc_localtree);
  }
  pdsread_free_blocks(pdsread_made);
  // Blocks still being declared are not linked to each other yet.
  pdsread_free_blocks(pdsread_global);
  pdsread_free_blocks(pdsread_locals);
  pdsread_start_stack.clear();
  pdsread_start.restore();
}

// ==== the reader ========================================================================

void pdserror(const char* info) {
  common_error("syntax error in pushdown system: %s, line %d, token %s", info, pdsread_error_line(),
               pdstext ? pdstext : "");
}

// ---- definitions and declarations -------------------------------------------------------

void pdsread_define(Name name, int value) {
  const_t* c = static_cast<const_t*>(common_malloc(sizeof(const_t)));
  c->name = name;
  c->value = value;
  c->lower = c->upper = 0;
  c->next = constlist;
  constlist = c;
}

int pdsread_const_op(int token, int a, int b) {
  const uint32_t x = static_cast<uint32_t>(a);
  const uint32_t y = static_cast<uint32_t>(b);
  switch (token) {
    case E_PLUS:
      return static_cast<int>(x + y);
    case E_MINUS:
      return static_cast<int>(x - y);
    case E_MULT:
      return static_cast<int>(x * y);
    case E_DIV:
      if (b == 0) pdserror("division by zero");
      return a == INT_MIN && b == -1 ? INT_MIN : a / b;
    default:  // E_SHL
      return static_cast<int>(x << (y & 31));
  }
}

void pdsread_begin_block(bool local, Name procname) {
  block_t* blk = static_cast<block_t*>(common_malloc(sizeof(block_t)));
  *blk = block_t{procname, nullptr, nullptr, nullptr, nullptr};
  if (local) {
    blk->next = pdsread_locals;
    pdsread_locals = blk;
  } else {
    pdsread_global = blk;
  }
  pdsread_block = blk;
  pdsread_tail = &blk->idents;
  pdsread_bits = 0;
}

void pdsread_local_symbol(Name symbol) {
  pdsread_check_reserved(symbol);
  name_set_insert(&pdsread_block->names, symbol);
  name_tree_insert(&mc_localtree, name_tree_mknode(symbol, 0, pdsread_block));
}

void pdsread_declare(Name name, bool integer, int width, int dims, int lo, int hi) {
  int dim = 0;
  if (dims == 1) {
    if (lo < 1) pdserror("positive integer expected");
    dim = lo;
    hi = lo - 1;
    lo = 0;
  } else if (dims == 2) {
    if (lo < 0) pdserror("nonnegative integer expected");
    if (hi < lo) pdserror("positive integer expected");
    if (static_cast<long long>(hi) - lo + 1 > kMaxBlockBits) pdserror("variable block too large");
    dim = hi - lo + 1;
  } else {
    lo = hi = 0;
  }
  if (integer) {
    if (width < 1) pdserror("positive integer expected");
    if (width > 31) pdserror("integer width below 32 expected");
  } else {
    width = 0;
  }
  const long long bits = static_cast<long long>(width ? width : 1) * (dim ? dim : 1);
  if (pdsread_bits + bits > kMaxBlockBits) pdserror("variable block too large");
  ident_t* id = static_cast<ident_t*>(common_malloc(sizeof(ident_t)));
  id->varname = name;
  id->type = static_cast<signed char>(width);
  id->dim = dim;
  id->lo = lo;
  id->hi = hi;
  id->index = static_cast<int>(pdsread_bits);
  id->next = nullptr;
  *pdsread_tail = id;
  pdsread_tail = &id->next;
  pdsread_bits += bits;
}

void pdsread_end_declarations() {
  pdsread_free_blocks(pdsread_made);
  if (!pdsread_global) pdsread_begin_block(false, 0);
  pdsread_global->next = pdsread_locals;
  mc_blocks = pdsread_made = pdsread_global;
  global_vars = pdsread_block_bits(pdsread_global);
  local_vars = 0;
  mc_maxblock = nullptr;
  for (block_t* blk = pdsread_locals; blk; blk = blk->next) {
    const int bits = pdsread_block_bits(blk);
    if (!mc_maxblock || bits > local_vars) {
      local_vars = bits;
      mc_maxblock = blk;
    }
  }
  pdsread_global = pdsread_locals = pdsread_block = nullptr;
  pdsread_tail = nullptr;
  pds_p1 = pds_y1 = pds_p2 = pds_y2 = pds_y3 = 0;
  idchain = nullptr;
  init_cudd();
  for (block_t* blk = mc_blocks; blk; blk = blk->next) build_properties(blk);
}

// ---- guards ---------------------------------------------------------------------------

FormulaTree pdsread_cond_var(pds_varref v, FormulaTree sub) {
  identref_t* r = pdsread_resolve(v);
  if (r->ident->type != 0) pdserror("boolean variable expected");
  pdsread_check_subscript(r, sub);
  FormulaTree node = etree_create(E_BVAR, r, nullptr, sub);
  // An element's subscript is the only thing collected since the last
  // condition ended, so the chain is the subscript's own.
  if (sub) {
    node->chain = idchain;
    idchain = nullptr;
  }
  return node;
}

FormulaTree pdsread_term_var(pds_varref v, FormulaTree sub) {
  identref_t* r = pdsread_resolve(v);
  if (r->ident->type == 0) pdserror("integer variable expected");
  pdsread_check_subscript(r, sub);
  if (!sub) return etree_create(E_IDENT, add_to_idchain(r), nullptr, nullptr);
  r->sub = sub;
  r->next = idchain;
  idchain = r;
  return etree_create(E_IDENT, r, nullptr, nullptr);
}

FormulaTree pdsread_comparison(int cmp, FormulaTree l, FormulaTree r) {
  FormulaTree node = etree_create(E_IEXPR, nullptr, nullptr, etree_create(cmp, nullptr, l, r));
  node->chain = idchain;
  idchain = nullptr;
  return node;
}

const_t* pdsread_quant_open(Name name) {
  const_t* q = static_cast<const_t*>(common_malloc(sizeof(const_t)));
  *q = const_t{name, 0, 0, 0, quantlist};
  quantlist = q;
  return q;
}

FormulaTree pdsread_quant_close(int token, const_t* q, int lower, int upper, FormulaTree body) {
  quantlist = q->next;
  q->next = nullptr;
  q->lower = lower;
  q->upper = upper;
  return etree_create(token, q, body, nullptr);
}

// ---- start configuration -----------------------------------------------------------------

void pdsread_start_state(Name state) {
  pdsread_check_reserved(state);
  pds_p1 = state;
  pds_y1 = pds_p2 = pds_y2 = pds_y3 = 0;
  pdsread_place = pds_in_start_state;
  pdsread_start_name = state;
  pdsread_start_stack.clear();
  if (mc_logic_lang_CTL) pdsread_ctl_add_state(state);
}

void pdsread_start_state_guard(FormulaTree guard) {
  if (mc_logic_lang_CTL) {
    free_expr_tree(guard);
    return;
  }
  mc_pds.start_state = pdsread_start_name;
  mc_pds.start_bdd = pdsread_guard_bdd(guard);
}

void pdsread_start_symbol(Name symbol) {
  pdsread_check_reserved(symbol);
  pds_y1 = symbol;
  pds_p1 = pds_p2 = pds_y2 = pds_y3 = 0;
  pdsread_place = pds_in_start_symbol;
  if (mc_logic_lang_CTL) pdsread_ctl_add_symbol(symbol);
  if (mc_LTPL) pdsread_ltpl_add_symbol(symbol);
}

void pdsread_start_symbol_guard(FormulaTree guard) {
  if (mc_logic_lang_CTL) {
    free_expr_tree(guard);
    pdsread_start_stack.push_back({pds_y1, DD_NONE});
    return;
  }
  pdsread_start_stack.push_back({pds_y1, pdsread_guard_bdd(guard)});
}

void pdsread_start_end() {
  NameStack stack = nullptr;
  // The first symbol written is the top: push from the last one up.
  if (mc_logic_lang_CTL) {
    // The alternating system needs the bottom symbol below the written stack,
    // unless the model wrote it itself.
    if (pdsread_start_stack.back().symbol != sharp) name_stack_push(&stack, sharp, DD_NONE);
    for (auto it = pdsread_start_stack.rbegin(); it != pdsread_start_stack.rend(); ++it) {
      name_stack_push(&stack, it->symbol, DD_NONE);
      pdsread_ctl_add_backup(it->symbol);
    }
    pdsread_ctl_set_start(pdsread_start_name, stack);
  } else {
    for (auto it = pdsread_start_stack.rbegin(); it != pdsread_start_stack.rend(); ++it)
      name_stack_push(&stack, it->symbol, it->bdd);
    mc_pds.start_stack = stack;
  }
  pdsread_start_stack.clear();
  pdsread_place = pds_in_rule;
}

// ---- rules -----------------------------------------------------------------------------

namespace {

/// Takes the names of a rule just read: refuses reserved names, makes them the
/// current rule (its guard resolves against them) and registers its states and
/// symbols with the alternating or the LTPL model when one is being built.
void pdsread_take_rule(Name p1, Name y1, Name p2, Name y2, Name y3) {
  for (Name n : {p1, y1, p2, y2, y3}) pdsread_check_reserved(n);
  pds_p1 = p1;
  pds_y1 = y1;
  pds_p2 = p2;
  pds_y2 = y2;
  pds_y3 = y3;
  if (mc_logic_lang_CTL) {
    for (Name y : {y1, y2, y3})
      if (y) pdsread_ctl_add_symbol(y);
    pdsread_ctl_add_state(p1);
    pdsread_ctl_add_state(p2);
  } else if (mc_LTPL) {
    // The LTPL product needs the states and symbols of the front ends' models
    // as much as those of the declaration form.
    for (Name y : {y1, y2, y3})
      if (y) pdsread_ltpl_add_symbol(y);
    pdsread_ltpl_add_state(p1);
    pdsread_ltpl_add_state(p2);
  }
}

}  // namespace

void pdsread_rule_head(Name p1, Name y1, Name p2, Name y2, Name y3) {
  pdsread_take_rule(p1, y1, p2, y2, y3);
  pdsread_place = pds_in_rule;
  if (mc_verbose >= 2)
    printf("-## %s %s %s %s %s\n", pdsread_text(p1), pdsread_text(y1), pdsread_text(p2),
           pdsread_text(y2), pdsread_text(y3));
}

void pdsread_rule_end(char* label, FormulaTree guard) {
  ++pdsread_rule_count;
  if (mc_logic_lang_CTL) {
    free_expr_tree(guard);
    pdsread_ctl_insert_rule(pds_p1, pds_y1, pds_p2, pds_y2, pds_y3);
  } else if (mc_LTPL && !guard && !pds_y2 && strlen(pdsread_text(pds_y1)) > 3) {
    // A return from a procedure whose frame may be the last one: the product
    // needs a bottom symbol to go on from, on which the target state stays.
    const Name s = name_create("sharp");
    pdsread_ltpl_add_symbol(s);
    pds_insert_trans(&mc_pds, pds_p1, pds_y1, pds_p2, s, 0, fullset, label, 0);
    pds_insert_trans(&mc_pds, pds_p2, s, pds_p2, s, 0, fullset, label, 0);
  } else {
    DdNode vars = pdsread_guard_bdd(guard);
    pds_insert_trans(&mc_pds, pds_p1, pds_y1, pds_p2, pds_y2, pds_y3, vars, label, 0);
    dd_deref(mc_mgr, vars);
  }
  free(label);
}

void pdsread_rule2(Name p, Name a, Name q, Name b, Name c) {
  pdsread_take_rule(p, a, q, b, c);
  ++pdsread_rule_count;
  if (mc_logic_lang_CTL) {
    pdsread_ctl_insert_rule(p, a, q, b, c);
    return;
  }
  pds_insert_trans(&mc_pds, p, a, q, b, c, fullset, nullptr, 0);
}

void pdsread_proposition(Name symbol, Name atom) {
  NameTreeList e = mc_atoms;
  while (e && (e->name != atom || e->valList)) e = e->next;
  if (!e) e = pdsread_atom_entry(atom, nullptr, 0);
  name_bal_insert(&e->tree, symbol);
}

void pdsread_form2_end() {
  const Name csinit = name_create("csinit");
  if (mc_logic_lang_CTL) {
    // The front ends' models start at csinit with the bottom alone, so that
    // a CTL run on them gives a verdict.
    pdsread_ctl_add_state(csinit);
    pdsread_ctl_add_backup(sharp);
    NameStack stack = nullptr;
    name_stack_push(&stack, sharp, DD_NONE);
    pdsread_ctl_set_start(csinit, stack);
    return;
  }
  mc_pds.start_state = csinit;
  mc_pds.start_bdd = dd_one(mc_mgr);
  name_stack_push(&mc_pds.start_stack, sharp, dd_one(mc_mgr));
  if (mc_LTPL) {
    pdsread_ltpl_add_state(csinit);
    pdsread_ltpl_add_symbol(sharp);
  }
}

// ---- atoms and assignments ---------------------------------------------------------------

void pdsread_atoms(Name symbol) { pp_current_label = symbol; }

void pdsread_atom_item(FormulaTree item) {
  FormulaTree f = item;
  if (f && f->token == E_POINTER && f->left && f->left->token == E_FUNC) f = f->left;
  if (f && f->token == E_FUNC)
    pdsread_atom_predicate(f->number, f->left);
  else
    pdsread_atom_expression(item);
  ftree_delete(item);
}

void pdsread_assignment(Name a, Name b) {
  if (!assign_map) return;
  Name value = b;
  if (findValIndex(abpdsValList, b) < 0) {
    auto it = assign_map->find(b);
    if (it == assign_map->end()) return;
    value = it->second;
  }
  *assign_pair_p = {a, value};
  assign_map->insert(*assign_pair_p);
}

FormulaTree pdsread_arg_word(Name word) {
  if (assign_map) {
    auto it = assign_map->find(word);
    if (it != assign_map->end()) word = it->second;
  }
  return ftree_create(E_IDENT, word, nullptr, nullptr);
}
