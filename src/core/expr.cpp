// core/expr.cpp: the model's variables in expressions: occurrences, the BDDs
// of guards and of quoted-atom properties, Büchi guards for a rule source, and
// the printing and naming of atom arguments.
#include "core/expr.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "base/common.h"
#include "core/bdd.h"
#include "core/mcheck.h"
#include "core/seam_boolprog.h"

namespace {

/// Every global of expr.h, as it stands at start-up.
const common_start_values<mc_properties, mc_atoms, idchain, exprbdd> expr_start;

// ---- occurrences and value cubes ---------------------------------------------

int expr_maxval(const ident_t* id) {
  // Type 0 marks a boolean with two values; another type is the width in bits, so type 3 gives 1
  // << 3 = 8 values, 0 to 7.
  if (id->type == 0) return 2;
  // Wider integers cannot be enumerated anyway; keep the count representable.
  if (id->type >= 31) return INT_MAX;
  return 1 << id->type;
}

// The memory comes raw, so each field the enumeration reads is set here. The variable and the
// context are borrowed, and releasing the occurrence leaves them alone.
identref_t* expr_new_occurrence(ident_t* id, DdNode* context) {
  identref_t* r = static_cast<identref_t*>(common_malloc(sizeof(identref_t)));
  r->ident = id;
  r->context = context;
  r->value = 0;
  r->maxval = expr_maxval(id);
  r->sub = nullptr;
  r->next = nullptr;
  return r;
}

void expr_free_occurrence(identref_t* r) { common_free(r, sizeof(identref_t)); }

// Bit k (0 = least significant) of a nonnegative value, for any k.
int expr_bit(int value, int k) { return k >= 31 ? 0 : (value >> k) & 1; }

// The literal is made anew from the variable's index, so callers can hand it to expr_and, which
// releases it, while the context keeps its own entry.
DdNode expr_literal(DdNode var, int positive) {
  int i = dd_index(mc_mgr, var);
  return positive ? dd_ithvar(mc_mgr, i) : dd_nithvar(mc_mgr, i);
}

// The operands are released after the result exists, so a caller can nest calls and hold one
// reference at the end. An operand still needed elsewhere must get its own dd_ref first.
DdNode expr_and(DdNode f, DdNode g) {  // consumes both
  DdNode r = dd_and(mc_mgr, f, g);
  dd_deref(mc_mgr, f);
  dd_deref(mc_mgr, g);
  return r;
}

DdNode expr_or(DdNode f, DdNode g) {  // consumes both
  DdNode r = dd_or(mc_mgr, f, g);
  dd_deref(mc_mgr, f);
  dd_deref(mc_mgr, g);
  return r;
}

// `acc` (consumed) and the literals that write `value` onto the `width` bits of
// `context` from `first`, most significant bit first.
DdNode expr_and_value(DdNode acc, const DdNode* context, int first, int width, int value) {
  // With first 4, width 3 and value 5 (binary 101), this asks for context[4] true, context[5]
  // false and context[6] true. A width of 0 returns acc as it came.
  for (int i = 0; i < width; ++i)
    acc = expr_and(acc, expr_literal(context[first + i], expr_bit(value, width - 1 - i)));
  return acc;
}

// ---- enumeration ---------------------------------------------------------------

/// The cube of the current values of the occurrences on idchain; false when an
/// array subscript divides by zero or lies out of range.
DdNode build_values() {
  DdNode result = dd_one(mc_mgr);
  // Each occurrence must already have its value, since a subscript may read occurrences further
  // down the chain. If two subscripts reach the same element, unequal values put opposite literals
  // on one bit and the whole cube becomes false, so such a combination adds nothing.
  for (const identref_t* r = idchain; r; r = r->next) {
    const ident_t* id = r->ident;
    int first = id->index;
    if (r->sub) {
      // The flag is cleared before each evaluation and read right after it, so a division by zero
      // in an earlier term is not charged to this one.
      div_exception = 0;
      int k = etree_eval(r->sub);
      if (div_exception || k < id->lo || k > id->hi) {
        // The partial cube holds a reference, which has to be given back before false is returned
        // in its place.
        dd_deref(mc_mgr, result);
        return dd_zero(mc_mgr);
      }
      // Elements lie side by side, each id->type bits wide. With lo 2, type 4 and subscript 5, the
      // element starts (5 - 2) * 4 = 12 bits after the array's first bit.
      first += (k - id->lo) * id->type;
    }
    result = expr_and_value(result, r->context, first, id->type, r->value);
  }
  return result;
}

// One combination of values: adds its cube to exprbdd when `node` (an E_IEXPR,
// or the E_BVAR of an array element) holds under it.
void expr_try_combination(FormulaTree node) {
  // For an E_IEXPR, v is the truth of the comparison; for an E_BVAR it is the subscript. A
  // division by zero leaves exprbdd untouched, which makes the combination false.
  div_exception = 0;
  int v = etree_eval(node->right);
  if (div_exception) return;
  if (node->token == E_IEXPR) {
    if (v == 0) return;
    exprbdd = expr_or(exprbdd, build_values());
    return;
  }
  const identref_t* b = node->idref;
  const ident_t* id = b->ident;
  if (v < id->lo || v > id->hi) return;
  // A boolean element takes one bit, so the offset is v - lo with no width factor. The extra
  // reference is needed because expr_and consumes its operand while the context still holds the
  // same diagram. The element is joined to the cube of the subscript's values: b[i] gives, for
  // each valid i, "i has this value and that element is true".
  DdNode element = dd_ref(b->context[id->index + (v - id->lo)]);
  exprbdd = expr_or(exprbdd, expr_and(build_values(), element));
}

/// Gives every occurrence from `occ` on each of its values in turn (resetting
/// it to 0 afterwards) and tries each complete combination on `node`.
void try_all_vars(identref_t* occ, FormulaTree node) {
  // The end of the chain means that all occurrences have values. A condition without occurrences
  // arrives here at once and is tried exactly once.
  if (!occ) {
    expr_try_combination(node);
    return;
  }
  // The number of tries is the product of the maxval fields: two 3-bit integers give 8 * 8 = 64.
  for (int v = 0; v < occ->maxval; ++v) {
    occ->value = v;
    try_all_vars(occ->next, node);
  }
  occ->value = 0;
}

/// The same disjunction as try_all_vars builds for the E_IEXPR `node`, when
/// no occurrence has a subscript: factored by occurrence, each value's cube
/// joined to what the later occurrences give under it. The function is the
/// same, so is its diagram; but the disjunctions meet small operands instead
/// of adding one whole cube at a time to an ever larger result.
DdNode enumerate_by_occurrence(identref_t* occ, FormulaTree node) {
  // At the end of the chain the condition is a plain truth value, so the innermost result is a
  // constant; the cubes are joined on the way back up.
  if (!occ) {
    div_exception = 0;
    const int v = etree_eval(node->right);
    return !div_exception && v != 0 ? dd_one(mc_mgr) : dd_zero(mc_mgr);
  }
  const ident_t* id = occ->ident;
  DdNode result = dd_zero(mc_mgr);
  for (int v = 0; v < occ->maxval; ++v) {
    occ->value = v;
    DdNode rest = enumerate_by_occurrence(occ->next, node);
    // Nothing that follows can satisfy the condition under v, so the cube is not built at all. For
    // x < y on two bits with x first on the chain, x = 3 leaves no y and is skipped.
    if (rest == emptyset) {
      dd_deref(mc_mgr, rest);
      continue;
    }
    DdNode cube = expr_and_value(dd_one(mc_mgr), occ->context, id->index, id->type, v);
    // Both cube and rest are consumed here, and so is the old result, so each pass leaves one live
    // reference.
    result = expr_or(result, expr_and(cube, rest));
  }
  occ->value = 0;
  return result;
}

// A subscripted occurrence reads bits whose place depends on other occurrences' values, which may
// not be set yet when enumerate_by_occurrence builds its cube. Such chains need build_values,
// which runs once every value is set.
bool chain_has_subscripts(const identref_t* occ) {
  for (; occ; occ = occ->next)
    if (occ->sub) return true;
  return false;
}

/// The disjunction of the cubes of the combinations of node->chain under which
/// `node` holds.
DdNode expr_enumerate(FormulaTree node) {
  // build_values finds the occurrences through idchain and not through a parameter, so the node's
  // chain is installed for the enumeration and the caller's chain put back afterwards.
  identref_t* saved = idchain;
  idchain = node->chain;
  DdNode result;
  if (node->token == E_IEXPR && !chain_has_subscripts(idchain)) {
    result = enumerate_by_occurrence(idchain, node);
  } else {
    // The accumulator starts at false, the neutral value of a disjunction, and each combination
    // that holds is added to it.
    exprbdd = dd_zero(mc_mgr);
    try_all_vars(idchain, node);
    result = exprbdd;
    // The reference passes to result, so the scratch variable must not go on naming a diagram that
    // the caller may release.
    exprbdd = DD_NONE;
  }
  idchain = saved;
  return result;
}

// An array element is excluded because its bits depend on the subscript, so it cannot be compared
// bit by bit at a fixed index.
bool expr_is_scalar_int(FormulaTree t) { return t->token == E_IDENT && t->idref->ident->dim == 0; }

/// A comparison used as a condition; x = y and x = number avoid the
/// enumeration.
DdNode build_iexpr(FormulaTree node) {
  FormulaTree cmp = node->right;
  // Only a scalar on the left takes a short cut; 5 = x gives the same function through the
  // enumeration.
  if (cmp->token == E_EQ && expr_is_scalar_int(cmp->left)) {
    const identref_t* x = cmp->left->idref;
    const ident_t* xi = x->ident;
    if (expr_is_scalar_int(cmp->right)) {
      const identref_t* y = cmp->right->idref;
      const ident_t* yi = y->ident;
      // With equal widths and ranges the bits pair up by position, and the conjunction of the bit
      // equalities is x = y. Variables of different shape fall through to the enumeration, which
      // compares their values.
      if (xi->type == yi->type && xi->lo == yi->lo && xi->hi == yi->hi) {
        DdNode result = dd_one(mc_mgr);
        for (int i = 0; i < xi->type; ++i)
          result = expr_and(result,
                            dd_xnor(mc_mgr, x->context[xi->index + i], y->context[yi->index + i]));
        return result;
      }
    } else if (cmp->right->token == E_NUMBER) {
      int n = cmp->right->number;
      // A number outside the variable's bits makes the equation false: for type 3, maxval is 8, so
      // 8 is refused and 7 accepted. From 31 bits on, maxval is capped at INT_MAX and is no true
      // bound; every nonnegative int fits there, so the test is left out.
      if (n < 0 || (xi->type < 31 && n >= x->maxval)) return dd_zero(mc_mgr);
      return expr_and_value(dd_one(mc_mgr), x->context, xi->index, xi->type, n);
    }
  }
  return expr_enumerate(node);
}

// ---- interpretation of properties -------------------------------------------------

const_t* expr_find_const(Name name) {
  for (const_t* c = constlist; c; c = c->next)
    if (c->name == name) return c;
  return nullptr;
}

const_t* expr_find_quant(Name name) {
  // Quantifiers are pushed at the head, so with nested quantifiers of one name the innermost is
  // found first.
  for (const_t* q = quantlist; q; q = q->next)
    if (q->name == name) return q;
  return nullptr;
}

// Model arithmetic on constants: 32-bit wrap-around, computed unsigned.
bool expr_fold(int token, int l, int r, int* value) {
  // Signed overflow is undefined in C++, while unsigned arithmetic wraps: INT_MAX + 1 folds to
  // INT_MIN.
  uint32_t a = static_cast<uint32_t>(l);
  uint32_t b = static_cast<uint32_t>(r);
  switch (token) {
    case E_PLUS:
      *value = static_cast<int>(a + b);
      return true;
    case E_MINUS:
      *value = static_cast<int>(a - b);
      return true;
    case E_MULT:
      *value = static_cast<int>(a * b);
      return true;
    case E_DIV:
      // A zero divisor makes the term non-constant. INT_MIN / -1 does not fit an int and is
      // undefined in C++, so that pair is given its wrapped result, INT_MIN, without dividing.
      if (r == 0) return false;
      *value = (l == INT_MIN && r == -1) ? INT_MIN : l / r;
      return true;
    // Shifting by 32 or more is undefined in C++; the mask turns a count of 33 into 1.
    default:  // E_SHL
      *value = static_cast<int>(a << (b & 31));
      return true;
  }
}

// One routine serves terms and conditions: `side` is interpret_intterm or interpret_tree, and the
// token is carried over unchanged.
FormulaTree expr_interpret_binary(FormulaTree tree, block_t* blk,
                                  FormulaTree (*side)(FormulaTree, block_t*)) {
  FormulaTree l = side(tree->left, blk);
  if (!l) return nullptr;
  FormulaTree r = side(tree->right, blk);
  if (!r) {
    // For a term this releases nodes alone. The occurrences that the left side collected stay on
    // idchain, and whoever started the chain releases them.
    free_expr_tree(l);
    return nullptr;
  }
  return etree_create(tree->token, nullptr, l, r);
}

FormulaTree expr_interpret_comparison(FormulaTree tree, block_t* blk) {
  identref_t* saved = idchain;
  // Starting from an empty chain makes sure that the node takes over the occurrences of its own
  // two terms and no others.
  idchain = nullptr;
  FormulaTree l = interpret_intterm(tree->left, blk);
  FormulaTree r = l ? interpret_intterm(tree->right, blk) : nullptr;
  if (!r) {
    // A failure on either side ends here, with l null if the left one failed. The term nodes do
    // not own their occurrences, so those read before the failure are released through idchain
    // before the caller's chain returns.
    free_expr_tree(l);
    delete_idchain();
    idchain = saved;
    return nullptr;
  }
  FormulaTree node =
      etree_create(E_IEXPR, nullptr, nullptr, etree_create(tree->ident, nullptr, l, r));
  node->chain = idchain;
  idchain = saved;
  return node;
}

FormulaTree expr_interpret_quantifier(FormulaTree tree, block_t* blk) {
  FormulaTree bounds = tree->right;
  int lower = 0;
  int upper = 0;
  if (!bounds || !interpret_const(bounds->left, &lower) || !interpret_const(bounds->right, &upper))
    common_error("quantifier has non-constant limit in property");
  // The record goes on quantlist before the body is read, so that the body's E_QUANT terms find it
  // by name. The bounds were folded to ints earlier and so cannot refer to it.
  const_t* q = static_cast<const_t*>(common_malloc(sizeof(const_t)));
  q->name = tree->quant->name;
  q->value = 0;
  q->lower = lower;
  q->upper = upper;
  q->next = quantlist;
  quantlist = q;
  FormulaTree body = interpret_tree(tree->left, blk);
  // Inner quantifiers have taken themselves off by now, so this ends the scope of the name on
  // success and on failure alike. On success the new node owns the record.
  quantlist = q->next;
  q->next = nullptr;
  if (!body) {
    common_free(q, sizeof(const_t));
    return nullptr;
  }
  return etree_create(tree->token, q, body, nullptr);
}

// ---- Büchi guards ---------------------------------------------------------------

DdNode expr_constant(bool holds) { return holds ? dd_one(mc_mgr) : dd_zero(mc_mgr); }

// A symbol without a local block is read in the head of mc_blocks, the global block.
block_t* expr_block_of(Name symbol) {
  NameNode n = name_tree_find(mc_localtree, symbol);
  return n && n->block ? n->block : mc_blocks;
}

DdNode expr_atom(Name a, Name state, Name symbol) {
  if (mc_bp) return expr_constant(bp_label_atom(symbol, a));
  if (a == state || a == symbol) return dd_one(mc_mgr);
  // The first entry with this name settles the answer. If its tree lacks the symbol the atom is
  // false, and the procedure name and the compiled properties are not tried.
  for (NameTreeList e = mc_atoms; e; e = e->next)
    if (e->name == a) return expr_constant(name_bal_find(e->tree, symbol));
  block_t* blk = expr_block_of(symbol);
  if (!blk) return dd_zero(mc_mgr);
  if (a == blk->procname) return dd_one(mc_mgr);
  // This is the one branch that can give a diagram other than a constant. The block keeps its own
  // reference to cond, so the caller gets an added one. The list must have been filled by
  // build_properties; on an empty list the atom is false.
  for (const prop_t* p = blk->props; p; p = p->next)
    if (p->prop == a) return dd_ref(p->cond);
  return dd_zero(mc_mgr);
}

// ---- printing ----------------------------------------------------------------------

const char* expr_operator_text(int token) {
  // build_prop makes Names from printed text, so changing a spelling here changes the Names of
  // atoms. E_EQ prints "=" and E_EQV prints "==". Null tells print_etree that the token is no
  // binary operator.
  switch (token) {
    case E_PLUS:
      return "+";
    case E_MINUS:
      return "-";
    case E_MULT:
      return "*";
    case E_DIV:
      return "/";
    case E_SHL:
      return "<<";
    case E_LT:
      return "<";
    case E_LE:
      return "<=";
    case E_EQ:
      return "=";
    case E_NE:
      return "!=";
    case E_GE:
      return ">=";
    case E_GT:
      return ">";
    case E_OR:
      return "||";
    case E_AND:
      return "&&";
    case E_EQV:
      return "==";
    case E_XOR:
      return "^";
    case E_MOD:
      return "%";
    case E_ARROW:
      return "->";
    default:
      return nullptr;
  }
}

}  // namespace

// ---- occurrences -------------------------------------------------------------------

identref_t* find_in_block(block_t* blk, Name varname, DdNode* context) {
  if (!blk) return nullptr;
  for (ident_t* id = blk->idents; id; id = id->next)
    if (id->varname == varname) return expr_new_occurrence(id, context);
  return nullptr;
}

identref_t* find_ident(Name yscope, Name varname, DdNode* pcontext, DdNode* ycontext) {
  if (ycontext && yscope) {
    NameNode n = name_tree_find(mc_localtree, yscope);
    if (n && n->block) {
      // A local variable hides a global one of the same name, since the global block is reached
      // only when this lookup fails.
      identref_t* r = find_in_block(n->block, varname, ycontext);
      if (r) return r;
    }
  }
  if (pcontext) return find_in_block(mc_blocks, varname, pcontext);
  return nullptr;
}

identref_t* add_to_idchain(identref_t* idref) {
  // The context is part of the test, since one variable read from two copies has two independent
  // values. Merging keeps the enumeration small: x < x + 1 on 3 bits tries 8 values instead of 64
  // pairs.
  for (identref_t* r = idchain; r; r = r->next)
    if (r->ident == idref->ident && r->context == idref->context) {
      expr_free_occurrence(idref);
      return r;
    }
  idref->next = idchain;
  idchain = idref;
  return idref;
}

void delete_idchain() {
  identref_t* r = idchain;
  // The list is detached before the walk, so idchain does not point at released records while
  // subscript terms are being freed.
  idchain = nullptr;
  while (r) {
    identref_t* next = r->next;
    // This frees the nodes of the subscript term. The integers read inside it are separate entries
    // of this same chain and are released on their own turn.
    free_expr_tree(r->sub);
    expr_free_occurrence(r);
    r = next;
  }
}

void expr_reset() {
  // The occurrences go first, since the restore overwrites idchain and would lose them.
  delete_idchain();
  expr_start.restore();
}

// ---- BDDs --------------------------------------------------------------------------

namespace {

/// Whether an interpreted tree reads the bound variable `q`, in a term, a
/// subscript or a nested quantifier's bounds or body.
bool expr_reads_quant(FormulaTree tree, const const_t* q) {
  if (!tree) return false;
  switch (tree->token) {
    case E_QUANT:
      // Records are compared by address and not by name, so an inner quantifier that reuses the
      // name does not count as reading q.
      return tree->quant == q;
    case E_NUMBER:
      return false;
    case E_IDENT:
      return tree->idref->sub && expr_reads_quant(tree->idref->sub, q);
    case E_BVAR:
      return expr_reads_quant(tree->right, q);
    case E_IEXPR:
      return expr_reads_quant(tree->right, q);
    case E_NOT:
    case E_FORALL:
    case E_EXISTS:
      // A quantifier's bounds are already plain ints in its record, so the body is the one place
      // left to search.
      return expr_reads_quant(tree->left, q);
    default:
      return expr_reads_quant(tree->left, q) || expr_reads_quant(tree->right, q);
  }
}

}  // namespace

DdNode build_expr(FormulaTree tree) {
  switch (tree->token) {
    case E_BVAR: {
      if (!tree->right) {
        const identref_t* b = tree->idref;
        return dd_ref(b->context[b->ident->index]);
      }
      return expr_enumerate(tree);
    }
    case E_IEXPR:
      return build_iexpr(tree);
    case E_OR:
      return expr_or(build_expr(tree->left), build_expr(tree->right));
    case E_AND:
      return expr_and(build_expr(tree->left), build_expr(tree->right));
    case E_EQV:
    case E_XOR: {
      DdNode l = build_expr(tree->left);
      DdNode r = build_expr(tree->right);
      // dd_xnor and dd_xor leave their operands' references alone, unlike expr_and and expr_or, so
      // l and r are released here.
      DdNode result = tree->token == E_EQV ? dd_xnor(mc_mgr, l, r) : dd_xor(mc_mgr, l, r);
      dd_deref(mc_mgr, l);
      dd_deref(mc_mgr, r);
      return result;
    }
    case E_NOT: {
      DdNode l = build_expr(tree->left);
      DdNode result = dd_not(mc_mgr, l);
      dd_deref(mc_mgr, l);
      return result;
    }
    case E_FORALL:
    case E_EXISTS: {
      const bool all = tree->token == E_FORALL;
      const_t* q = tree->quant;
      // A body that never reads its variable is the same for every value,
      // however wide the range.
      if (q->lower <= q->upper && !expr_reads_quant(tree->left, q)) return build_expr(tree->left);
      // Starting from true for E_FORALL and false for E_EXISTS also settles an empty range, lower
      // above upper. The loop counter is wider than int, so it can step past an upper bound of
      // INT_MAX and stop.
      DdNode result = expr_constant(all);
      // Once the result is the absorbing constant no body can change it.
      for (long long v = q->lower; v <= q->upper; ++v) {
        if (all ? dd_is_zero(result) : dd_is_one(result)) break;
        // The body's E_QUANT nodes share this record, so setting its value changes what the next
        // build_expr reads. For bounds 0 to 2, E_FORALL gives body(0) and body(1) and body(2).
        q->value = static_cast<int>(v);
        DdNode body = build_expr(tree->left);
        result = all ? expr_and(result, body) : expr_or(result, body);
      }
      return result;
    }
    default:
      common_error("unexpected token in build_expr (%i)", tree->token);
  }
}

void expr_delete_props(prop_t** props) {
  prop_t* p = *props;
  *props = nullptr;
  while (p) {
    prop_t* next = p->next;
    dd_deref(mc_mgr, p->cond);
    common_free(p, sizeof(prop_t));
    p = next;
  }
}

void build_properties(block_t* blk) {
  expr_delete_props(&blk->props);
  for (const prop_t* p = mc_properties; p; p = p->next) {
    prop_t* c = static_cast<prop_t*>(common_malloc(sizeof(prop_t)));
    c->prop = p->prop;
    // A compiled property carries just its diagram; the interpreted tree lives until cond is built
    // and is then freed, so expr_delete_props has no tree to release.
    c->tree = nullptr;
    FormulaTree t = interpret_tree(p->tree, blk);
    if (t) {
      c->cond = build_expr(t);
      free_expr_tree(t);
    } else {
      c->cond = dd_zero(mc_mgr);
    }
    c->next = blk->props;
    blk->props = c;
  }
}

// ---- interpretation of properties --------------------------------------------------

FormulaTree interpret_variable(FormulaTree tree, block_t* blk, int type) {
  block_t* global = mc_blocks;
  // The block's own variables are tried first and hide global ones of the same name. For the
  // global block itself this step is skipped, so its variables read ppvars and not ypvars.
  identref_t* occ = blk != global ? find_in_block(blk, tree->ident, ypvars) : nullptr;
  if (!occ) occ = find_in_block(global, tree->ident, ppvars);
  if (!occ) return nullptr;
  const ident_t* id = occ->ident;
  const bool boolean = id->type == 0;
  const bool array = id->dim > 0;
  // Both the kind and the shape must fit: an integer asked for as a condition, a subscript on a
  // scalar or an array without one gives null. The occurrence is on no chain yet, so it is
  // released directly.
  if (boolean != (type == E_BVAR) || array != (tree->right != nullptr)) {
    expr_free_occurrence(occ);
    return nullptr;
  }
  if (!array) {
    if (boolean) return etree_create(E_BVAR, occ, nullptr, nullptr);
    // add_to_idchain may release occ and return an earlier occurrence, so the node must take its
    // result.
    return etree_create(E_IDENT, add_to_idchain(occ), nullptr, nullptr);
  }
  if (boolean) {
    // The subscript's occurrences become the element's own chain.
    identref_t* saved = idchain;
    idchain = nullptr;
    FormulaTree sub = interpret_intterm(tree->right, blk);
    if (!sub) {
      delete_idchain();
      idchain = saved;
      expr_free_occurrence(occ);
      return nullptr;
    }
    FormulaTree node = etree_create(E_BVAR, occ, nullptr, sub);
    node->chain = idchain;
    idchain = saved;
    return node;
  }
  // The subscript's integers join the chain being collected, because their values must be
  // enumerated along with the element's. If this fails, those already collected stay there for the
  // comparison to release.
  FormulaTree sub = interpret_intterm(tree->right, blk);
  if (!sub) {
    expr_free_occurrence(occ);
    return nullptr;
  }
  // The element is put on the chain without merging, since a[i] and a[j] are the same variable but
  // may be different elements.
  occ->sub = sub;
  occ->next = idchain;
  idchain = occ;
  return etree_create(E_IDENT, occ, nullptr, nullptr);
}

FormulaTree interpret_intterm(FormulaTree tree, block_t* blk) {
  switch (tree->token) {
    case E_NUMBER:
      return etree_create(E_NUMBER, tree->number, nullptr, nullptr);
    case E_IDENT: {
      const const_t* c = expr_find_const(tree->ident);
      // A defined constant is looked up before the variables, so it hides a variable of the same
      // name and becomes a plain number.
      if (c) return etree_create(E_NUMBER, c->value, nullptr, nullptr);
      return interpret_variable(tree, blk, E_IDENT);
    }
    case E_QUANT: {
      // The reader's record is swapped for the one on quantlist, whose value build_expr sets.
      // Without an enclosing quantifier of that name the term cannot be read.
      const_t* q = expr_find_quant(tree->quant->name);
      return q ? etree_create(E_QUANT, q, nullptr, nullptr) : nullptr;
    }
    case E_PLUS:
    case E_MINUS:
    case E_MULT:
    case E_DIV:
    case E_SHL:
      return expr_interpret_binary(tree, blk, interpret_intterm);
    default:
      common_error("unexpected token in intterm (%i)", tree->token);
  }
}

FormulaTree interpret_tree(FormulaTree tree, block_t* blk) {
  switch (tree->token) {
    case E_IDENT:
      // A defined constant is no condition.
      if (expr_find_const(tree->ident)) return nullptr;
      return interpret_variable(tree, blk, E_BVAR);
    case E_IEXPR:
      return expr_interpret_comparison(tree, blk);
    case E_OR:
    case E_AND:
    case E_EQV:
    case E_XOR:
      // If either side cannot be read the whole condition is null, even for E_OR; build_properties
      // then compiles the property as false.
      return expr_interpret_binary(tree, blk, interpret_tree);
    case E_NOT: {
      FormulaTree l = interpret_tree(tree->left, blk);
      return l ? etree_create(E_NOT, nullptr, l, nullptr) : nullptr;
    }
    case E_FORALL:
    case E_EXISTS:
      return expr_interpret_quantifier(tree, blk);
    default:
      common_error("unexpected token in tree (%i)", tree->token);
  }
}

bool interpret_const(FormulaTree tree, int* value) {
  if (!tree) return false;
  switch (tree->token) {
    case E_NUMBER:
      *value = tree->number;
      return true;
    case E_IDENT: {
      const const_t* c = expr_find_const(tree->ident);
      if (!c) return false;
      *value = c->value;
      return true;
    }
    case E_PLUS:
    case E_MINUS:
    case E_MULT:
    case E_DIV:
    case E_SHL: {
      int l = 0;
      int r = 0;
      return interpret_const(tree->left, &l) && interpret_const(tree->right, &r) &&
             expr_fold(tree->token, l, r, value);
    }
    default:
      // A bound variable ends up here too, so a quantifier limit that names an outer bound
      // variable is not constant and expr_interpret_quantifier stops with its error.
      return false;
  }
}

// ---- Büchi guards --------------------------------------------------------------------

DdNode build_condition(FormulaTree tree, Name state, Name symbol) {
  switch (tree->token) {
    case F_FALSE:
      return dd_zero(mc_mgr);
    case F_TRUE:
      return dd_one(mc_mgr);
    case F_NOT: {
      DdNode l = build_condition(tree->left, state, symbol);
      DdNode result = dd_not(mc_mgr, l);
      dd_deref(mc_mgr, l);
      return result;
    }
    case F_AND:
      return expr_and(build_condition(tree->left, state, symbol),
                      build_condition(tree->right, state, symbol));
    case F_OR:
      return expr_or(build_condition(tree->left, state, symbol),
                     build_condition(tree->right, state, symbol));
    case F_IDENT:
      return expr_atom(tree->ident, state, symbol);
    default:
      common_error("unknown token (%i)", tree->token);
  }
}

// ---- atom arguments ------------------------------------------------------------------

void print_etree(FormulaTree tree) {
  if (!tree) return;
  switch (tree->token) {
    case E_NUMBER:
      common_addbuf("%d", tree->number);
      return;
    case E_IDENT:
      common_addbuf("%s", name_globals_array[tree->ident]);
      return;
    case E_NOT:
    case E_POINTER:
    case E_DEFER:
      // Prefix and binary forms get their own parentheses, so nesting shows in the text: a product
      // of a + b and c prints as ((a+b)*c).
      common_addbuf("%s", tree->token == E_NOT ? "(!" : tree->token == E_POINTER ? "(*" : "(&");
      print_etree(tree->left);
      common_addbuf(")");
      return;
    case E_MEM:
      common_addbuf("(");
      print_etree(tree->left);
      common_addbuf("[");
      print_etree(tree->right);
      common_addbuf("])");
      return;
    case E_ENUM:
      common_addbuf("enum(");
      print_etree(tree->left);
      common_addbuf(")%d", tree->number);
      return;
    case E_FUNC:
      common_addbuf("%s(", name_globals_array[tree->number]);
      print_etree(tree->left);
      common_addbuf(")");
      return;
    case E_PARAM:
      print_etree(tree->left);
      if (tree->right) {
        common_addbuf(", ");
        print_etree(tree->right);
      }
      return;
    default:
      break;
  }
  const char* op = expr_operator_text(tree->token);
  if (!op) common_error("unexpected token in build prop (%i)", tree->token);
  common_addbuf("(");
  print_etree(tree->left);
  common_addbuf("%s", op);
  print_etree(tree->right);
  common_addbuf(")");
}

Name build_prop(FormulaTree tree) {
  if (!tree) return 0;
  switch (tree->token) {
    case E_IDENT:
      return tree->ident;
    case E_LT:
    case E_LE:
    case E_EQ:
    case E_NE:
    case E_GE:
    case E_GT:
    case E_EQV: {
      Name n = build_prop(tree->left);
      // Name 0 means that nothing was found, so for 3 < x the number on the left gives 0 and the
      // Name of x is returned.
      return n ? n : build_prop(tree->right);
    }
    case E_NOT:
      return build_prop(tree->left);
    case E_POINTER:
    case E_DEFER:
    case E_ARROW:
    case E_MEM:
      // print_etree appends, so the buffer must be emptied first or older text would become part
      // of the Name.
      common_strbuf_new();
      print_etree(tree);
      return name_create(common_strbuf);
    case E_NUMBER:
    case E_PLUS:
    case E_MINUS:
    case E_MULT:
    case E_DIV:
    case E_SHL:
    case E_MOD:
    case E_OR:
    case E_AND:
    case E_XOR:
    case E_ENUM:
    case E_FUNC:
    case E_PARAM:
      return 0;
    default:
      common_error("unexpected token in build prop (%i)", tree->token);
  }
}

void free_expr_tree(FormulaTree tree) {
  if (!tree) return;
  switch (tree->token) {
    case E_NUMBER:
    case E_IDENT:  // the occurrence belongs to a chain
    case E_QUANT:  // the bound variable belongs to its quantifier
      break;
    case E_BVAR:
      free_expr_tree(tree->right);
      // The current idchain is overwritten, not saved, so a caller that is still collecting
      // occurrences must put its chain aside before freeing such a tree.
      idchain = tree->chain;
      delete_idchain();
      expr_free_occurrence(tree->idref);
      break;
    case E_IEXPR:
      // The term nodes go first and leave their occurrences alone. In x < x + 1 both E_IDENT nodes
      // point to one occurrence, which the chain then releases exactly once.
      free_expr_tree(tree->right);
      idchain = tree->chain;
      delete_idchain();
      break;
    case E_PLUS:
    case E_MINUS:
    case E_MULT:
    case E_DIV:
    case E_SHL:
    case E_LT:
    case E_LE:
    case E_EQ:
    case E_NE:
    case E_GE:
    case E_GT:
    case E_OR:
    case E_AND:
    case E_EQV:
    case E_XOR:
    case E_NOT:
      free_expr_tree(tree->left);
      free_expr_tree(tree->right);
      break;
    case E_FORALL:
    case E_EXISTS:
      free_expr_tree(tree->left);
      // The body may hold E_QUANT nodes pointing to this record; they do not release it, so the
      // quantifier does so once they are gone.
      common_free(tree->quant, sizeof(const_t));
      break;
    default:
      common_error("unexpected token (%i)", tree->token);
  }
  ftree_node_delete(tree);
}
