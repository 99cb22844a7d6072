// ltpl/product.cpp: the product of the model with the formula's automaton as
// pushdown-system text ("tmp2.pds"), and the inverted LTL run over it.
#include "ltpl/product.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "abpds/abpds.h"
#include "abpds/seam_binary.h"
#include "base/common.h"
#include "core/ba.h"
#include "core/bdd.h"
#include "core/expr.h"
#include "core/ftree.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/pds.h"
#include "core/pdsread.h"
#include "core/poststar.h"
#include "core/report.h"
#include "core/valuation.h"
#include "ltpl/eba.h"
#include "ltpl/efa.h"
#include "ltpl/ltpl.h"

namespace {

constexpr const char* kProductFile = "tmp2.pds";
constexpr const char* kClaimFile = "ltl.tmp";

const common_start_values<product_binary_name> product_start;

const char* product_text(Name n) { return name_globals_array[n]; }

/// A model control state as the product names it: in binary mode an
/// instruction address (or a derived state), "p" and 8 hexadecimal digits.
std::string product_model_state(Name q) {
  if (!mc_check_binary) return product_text(q);
  char* hex = Dec2Hex(q);
  std::string text = std::string("p") + hex;
  free(hex);
  return text;
}

std::string product_state(Name q, int state, int counter) {
  char buf[32];
  snprintf(buf, sizeof buf, "@%d_%d", state, counter);
  return product_model_state(q) + buf;
}

/// A model stack symbol as the product names it: in binary mode a stack cell,
/// "p" and its dense id.
std::string product_stack_text(Name y) {
  if (!mc_check_binary) return product_text(y);
  return "p" + std::to_string(y);
}

/// The stack symbol an element of abpdsStackValList stands for in the rules.
Name product_list_symbol(ValList v) { return mc_check_binary ? v->cell : v->name; }

/// The variables of the product, in ctlQuantVarList order.
std::vector<Name> product_variables() {
  std::vector<Name> vars;
  for (ParamList p = ctlQuantVarList; p; p = p->next) vars.push_back(p->name);
  return vars;
}

/// The codes of `var`'s own domain, highest first: the stack symbols follow
/// the operand values.
std::vector<int> product_domain(Name var) {
  std::vector<int> codes;
  if (stack_vars.count(var)) {
    for (int c = abpdsValNum + abpdsStackValNum - 1; c >= abpdsValNum; --c) codes.push_back(c);
  } else {
    for (int c = abpdsValNum - 1; c >= 0; --c) codes.push_back(c);
  }
  return codes;
}

/// The code of the value `value` for `var`, -1 when its domain lacks it.
int product_code(Name var, Name value) {
  if (stack_vars.count(var)) {
    for (ValList v = abpdsStackValList; v; v = v->next)
      if (v->name == value) return findStackValIndex(abpdsStackValList, value) + abpdsValNum;
    return -1;
  }
  return findValIndex(abpdsValList, value);
}

bool product_only_true(const std::set<int>* s) {
  if (!s) return true;
  return s->size() == 1 && ftree_from_serial(*s->begin())->token == F_TRUEEXP;
}

/// Whether the proposition `e` holds for the predicate `p` at a move from
/// (state, symbol).
bool product_prop_holds(NameTreeList e, FormulaTree p, Name state, Name symbol) {
  if (e->name != p->ident) return false;
  int arity = 0;
  for (ParamList a = p->params; a; a = a->next) ++arity;
  if (e->length != arity) return false;
  if (!name_bal_find(e->tree, mc_API_Usage ? symbol : state)) return false;
  return check_prop_consistent(p->params, e->valList) != 0;
}

/// The literal guard of an instruction predicate at a move from the
/// instruction address `state`, as product_literal.
bool product_binary_literal(std::string& out, bool& opened, FormulaTree p, bool negated,
                            Name state) {
  const bool ret = std::strcmp(product_text(p->ident), "ret") == 0;
  if (ret && binary_stub_return_at(state)) return !negated;
  bool operands = false;
  const Name mnemonic = binary_reused_at(state) ? 0 : binary_mnemonic_at(state, &operands);
  // Where no instruction is, "ret" cannot be denied either: the walk returns there.
  if (!mnemonic && ret) return false;
  if (mnemonic != p->ident) return negated;
  if (!operands && !p->params) return !negated;
  common_strbuf_new();
  if (!binary_guard_at(p->params, state, mc_LTPL2LTL || mc_LTPL2LTLExist)) return negated;
  const std::string constraints = common_strbuf;
  // Constants alone decide: nothing is left to constrain.
  if (constraints.empty()) return !negated;
  out += opened ? "&" : "( ";
  opened = true;
  out += negated ? "!( " : "( ";
  out += constraints + ") ";
  return true;
}

/// Appends the literal guard of the predicate `p` (negated when `negated`) at
/// a move from (state, symbol) to `out`; `opened` tells whether something was
/// written before. False when the literal cannot hold there: the rule is
/// dropped.
bool product_literal(std::string& out, bool& opened, FormulaTree p, bool negated, Name state,
                     Name symbol) {
  if (mc_check_binary) return product_binary_literal(out, opened, p, negated, state);
  bool holds = false;
  bool unconditional = false;
  std::vector<std::string> alternatives;
  // A form-1 model gives no facts for a predicate without arguments: it holds
  // where a control state or the top symbol carries its name.
  if (!p->params && (state == p->ident || symbol == p->ident)) holds = unconditional = true;
  for (NameTreeList e = mc_atoms; e && !unconditional; e = e->next) {
    if (!product_prop_holds(e, p, state, symbol)) continue;
    holds = true;
    std::string alt;
    bool possible = true;
    ValList v = e->valList;
    for (ParamList a = p->params; a && v; a = a->next, v = v->next) {
      if (a->type != 0 || findVarIndex(ctlQuantVarList, a->name) < 0) continue;
      const int code = product_code(a->name, v->name);
      if (code < 0) possible = false;
      alt += std::string(alt.empty() ? "( " : "&") + product_text(a->name) + "=" +
             std::to_string(code);
    }
    // A fact that binds no variable holds outright.
    if (alt.empty()) {
      unconditional = true;
    } else if (possible) {
      alternatives.push_back(alt + ")");
    }
  }
  if (!negated) {
    if (!holds) return false;
    if (unconditional) return true;
    if (alternatives.empty()) return false;
  } else {
    if (unconditional) return false;
    if (alternatives.empty()) return true;
  }
  out += opened ? "&" : "( ";
  opened = true;
  out += negated ? "!( " : "( ";
  for (size_t i = 0; i < alternatives.size(); ++i) {
    if (i) out += " | ";
    out += alternatives[i];
  }
  out += " )";
  return true;
}

/// The guard of a model move from (state, symbol) out of the formula set
/// `s1`, with the frame; false when the rule is dropped.
bool product_move_guard(std::string& out, const std::set<int>* s1, Name state, Name symbol,
                        const std::vector<Name>& vars, bool opened = false) {
  if (product_only_true(s1)) {
    if (!vars.empty()) {
      out += opened ? "&" : "(";
      for (size_t i = 0; i < vars.size(); ++i) {
        const char* x = product_text(vars[i]);
        out += std::string(x) + " = " + x + (i + 1 < vars.size() ? "'&" : "')");
      }
    }
    out += "\n";
    return true;
  }
  for (int serial : *s1) {
    FormulaTree l = ftree_from_serial(serial);
    if (l->token == F_IDENT) {
      if (!product_literal(out, opened, l, false, state, symbol)) return false;
    } else if (l->token == F_NOT && l->left && l->left->token == F_IDENT) {
      if (!product_literal(out, opened, l->left, true, state, symbol)) return false;
    }
  }
  if (!vars.empty()) {
    out += opened ? "&" : "( ";
    for (size_t i = 0; i < vars.size(); ++i) {
      const char* x = product_text(vars[i]);
      out += std::string(x) + " = " + x + (i + 1 < vars.size() ? "' & " : "')");
    }
  }
  out += "\n";
  return true;
}

/// The guard of a step of the automaton alone from `from`; false when it
/// would bind a variable whose domain is empty (no witness).
bool product_step_guard(std::string& out, int from, const std::vector<Name>& vars) {
  if (vars.empty()) {
    out += "\n";
    return true;
  }
  if (from == 0) {
    out += "(";
    for (size_t i = 0; i < vars.size(); ++i) {
      const char* x = product_text(vars[i]);
      out += std::string(x) + "=" + x + (i + 1 < vars.size() ? "'&" : "')");
    }
    out += "\n";
    return true;
  }
  const std::set<int> bound = get_vars_from_state(mc_eba, from);
  std::string g;
  for (size_t i = 0; i < vars.size(); ++i) {
    const char* x = product_text(vars[i]);
    if (!bound.count(vars[i])) {
      g += std::string(i ? "&" : "(") + x + "=" + x + "'";
      continue;
    }
    const std::vector<int> codes = product_domain(vars[i]);
    if (codes.empty()) return false;
    g += i ? "&(" : "((";
    for (size_t k = 0; k < codes.size(); ++k)
      g += std::string(x) + "'=" + std::to_string(codes[k]) + (k + 1 < codes.size() ? "|" : ")");
  }
  out += g + ")\n";
  return true;
}

// ---- the stack automaton of the regular predicates -------------------------------

std::string product_symbol(Name v, Name e) {
  return product_stack_text(v) + "@" + product_text(e);
}

int product_symbol_code(Name v) { return findStackValIndex(abpdsStackValList, v) + abpdsValNum; }

/// Takes the text the constraint printers appended to the shared buffer.
std::string product_take_buffer() {
  std::string text = common_strbuf;
  common_strbuf_new();
  return text;
}

/// The start stack, top first, each symbol beside the automaton's state after
/// the symbols below it.
std::string product_efa_start_stack(NameStack stack) {
  std::vector<Name> top_down;
  for (NameStack s = stack; s; s = s->next) top_down.push_back(s->name);
  std::vector<Name> states(top_down.size());
  Name e = mc_EFA->initial_state;
  for (size_t i = top_down.size(); i-- > 0;) {
    states[i] = e;
    if (i == 0) break;
    std::vector<EFATrans> enabled;
    compute_efa_trans_by_state(mc_EFA, e, enabled, top_down[i]);
    bool plain = enabled.size() == 1;
    for (eInputList l = plain ? enabled[0]->inputs : nullptr; l; l = l->next)
      if (l->type == EFA_VAR_EQ || l->type == EFA_VAR_NE) plain = false;
    if (!plain) common_error("LTPL check with regular predicates needs a start stack of one symbol");
    e = enabled[0]->to_state;
  }
  std::string text;
  for (size_t i = 0; i < top_down.size(); ++i)
    text += std::string(" ") + product_symbol(top_down[i], states[i]);
  return text;
}

/// The rules of one eBA transition `t` with the automaton beside every stack
/// symbol, for the automaton states `reach`.
void product_efa_rules(std::string& out, std::set<int>& written, PushdownSystem* pds,
                       eBATransition t, const std::set<int>& reach,
                       const std::vector<Name>& vars) {
  const std::set<int>* s1 = t->from_state ? state_2_set(mc_eba->states, t->from_state) : nullptr;
  const std::set<int>* s2 = t->to_state ? state_2_set(mc_eba->states, t->to_state) : nullptr;
  if (t->vars == 1) {
    std::string guard;
    if (!product_step_guard(guard, t->from_state, vars)) return;
    for (int e : reach)
      for (ValList v = abpdsStackValList; v; v = v->next) {
        const Name symbol = product_list_symbol(v);
        if (t->from_state != 0 && (Inconsistent_efa_state(mc_EFA, s1, e, symbol) ||
                                   Inconsistent_efa_state(mc_EFA, s2, e, symbol)))
          continue;
        const std::string y = product_symbol(symbol, e);
        for (ABPDSCtrlLocation q = abpdsStatesList; q; q = q->next) {
          const std::string from = product_state(q->state, t->from_state, t->from_state2);
          const std::string to = product_state(q->state, t->to_state, t->to_state2);
          out += from + " < " + y + " > --> " + to + " < " + y + " > " + guard;
          written.insert(name_create(from.c_str()));
          written.insert(name_create(to.c_str()));
        }
      }
    return;
  }
  const bool only_true = product_only_true(s1);
  for (PDSTransition r = pds->transitions; r; r = r->next) {
    const std::string from = product_state(r->from_state, t->from_state, t->from_state2);
    const std::string to = product_state(r->to_state, t->to_state, t->to_state2);
    const int code = product_symbol_code(r->from_stack);
    for (int e : reach) {
      if (Inconsistent_efa_state(mc_EFA, s1, e, r->from_stack)) continue;
      // The regular literals of the source must hold together on one step.
      int printed = 0;
      std::string regular;
      if (!only_true) {
        common_strbuf_new();
        if (!print_reg_constraints_for_ap(mc_EFA, s1, e, r->from_stack, code, &printed)) continue;
        regular = product_take_buffer();
      }
      const std::string head =
          from + " < " + product_symbol(r->from_stack, e) + " > --> " + to + " < ";
      if (r->to_stack2) {
        std::vector<EFATrans> below;
        compute_efa_trans_by_state(mc_EFA, e, below, r->to_stack2);
        for (EFATrans b : below) {
          if (Inconsistent_efa_state(mc_EFA, s2, b->to_state, r->to_stack1)) continue;
          common_strbuf_new();
          int opened = print_reg_constraints_for_trans(product_symbol_code(r->to_stack2), b->inputs);
          std::string guard = product_take_buffer();
          if (!regular.empty()) {
            guard += opened ? "& " + regular.substr(2) : regular;
            opened = 1;
          }
          if (!product_move_guard(guard, s1, r->from_state, r->from_stack, vars, opened)) continue;
          out += head + product_symbol(r->to_stack1, b->to_state) + "  " +
                 product_symbol(r->to_stack2, e) + " >  " + guard;
          written.insert(name_create(from.c_str()));
          written.insert(name_create(to.c_str()));
        }
        continue;
      }
      // A pop tests nothing at its target: the next move tests the symbol
      // that comes to the top.
      if (r->to_stack1 && Inconsistent_efa_state(mc_EFA, s2, e, r->to_stack1)) continue;
      std::string guard = regular;
      if (!product_move_guard(guard, s1, r->from_state, r->from_stack, vars, printed != 0))
        continue;
      out += head + (r->to_stack1 ? product_symbol(r->to_stack1, e) : std::string()) + " > " +
             guard;
      written.insert(name_create(from.c_str()));
      written.insert(name_create(to.c_str()));
    }
  }
}

/// The first character of the peer verdict file, 0 when it cannot be read.
int product_read_peer_verdict() {
  FILE* f = fopen(mc_peer_verdict_file, "r");
  if (!f) return 0;
  const int c = fgetc(f);
  fclose(f);
  return c == EOF ? 0 : c;
}

void product_write_file(const char* path, const std::string& text) {
  FILE* f = fopen(path, "w");
  if (!f) common_error("cannot open file %s", path);
  fputs(text.c_str(), f);
  fclose(f);
}

}  // namespace

int translate2LTLPDS(PushdownSystem* pds) {
  const std::vector<Name> vars = product_variables();
  std::set<int> written;
  std::string out;

  if (!vars.empty()) {
    const int n = abpdsValNum + (mc_stack_variable ? abpdsStackValNum : 0);
    step_length = compute_step_length(n);
    // The width is written as a number: a model's own "N" would win over
    // "define N" and give the variables another width.
    const int width = step_length > 0 ? step_length : 1;
    char define[64];
    snprintf(define, sizeof define, "define N %d\n \n", step_length);
    out += define;
    out += "global int ";
    for (size_t i = 0; i < vars.size(); ++i)
      out += std::string(product_text(vars[i])) + "(" + std::to_string(width) +
             (i + 1 < vars.size() ? "), " : "); \n\n");
  }

  // The whole start stack: runs that pop into the lower symbols go on there.
  const std::string start = product_state(pds->start_state, 0, 0);
  out += "( " + start + " <";
  if (mc_EFA) {
    out += product_efa_start_stack(pds->start_stack);
  } else {
    for (NameStack s = pds->start_stack; s; s = s->next)
      out += " " + product_stack_text(s->name);
  }
  out += " > )\n\n";
  written.insert(name_create(start.c_str()));

  std::set<int> reach;
  if (mc_EFA) {
    reach.insert(mc_EFA->initial_state);
    compute_reachable_states(mc_EFA, reach);
  }
  for (eBATransition t = mc_eba->transitions; t; t = t->next) {
    if (mc_EFA) {
      product_efa_rules(out, written, pds, t, reach, vars);
      continue;
    }
    if (t->vars == 1) {
      std::string guard;
      if (!product_step_guard(guard, t->from_state, vars)) continue;
      for (ABPDSCtrlLocation q = abpdsStatesList; q; q = q->next) {
        const std::string from = product_state(q->state, t->from_state, t->from_state2);
        const std::string to = product_state(q->state, t->to_state, t->to_state2);
        for (ValList v = abpdsStackValList; v; v = v->next) {
          const std::string y = product_stack_text(product_list_symbol(v));
          out += from + " < " + y + " > --> " + to + " < " + y + " > " + guard;
        }
        written.insert(name_create(from.c_str()));
        written.insert(name_create(to.c_str()));
      }
      continue;
    }
    const std::set<int>* s1 = state_2_set(mc_eba->states, t->from_state);
    for (PDSTransition r = pds->transitions; r; r = r->next) {
      std::string guard;
      if (!product_move_guard(guard, s1, r->from_state, r->from_stack, vars)) continue;
      const std::string from = product_state(r->from_state, t->from_state, t->from_state2);
      const std::string to = product_state(r->to_state, t->to_state, t->to_state2);
      out += from + " < " + product_stack_text(r->from_stack) + " > --> " + to + " < ";
      if (r->to_stack1) out += product_stack_text(r->to_stack1);
      if (r->to_stack2) out += "  " + product_stack_text(r->to_stack2);
      out += " > " + guard;
      written.insert(name_create(from.c_str()));
      written.insert(name_create(to.c_str()));
    }
  }
  product_write_file(kProductFile, out);
  return print_ltl_form(pds, written);
}

int print_ltl_form(PushdownSystem* pds, std::set<int>& written) {
  int states = 0;
  for (eBuchiStatesList s = mc_eba->states; s; s = s->next) ++states;
  std::string formula;
  auto add = [&](const std::string& name) {
    if (!written.count(name_create(name.c_str()))) return;
    if (!formula.empty()) formula += "||";
    formula += name;
  };
  for (ABPDSCtrlLocation q = abpdsStatesList; q; q = q->next) {
    if (mc_eba->accept_states) {
      for (int i : *mc_eba->accept_states->formula_set) add(product_state(q->state, i, 0));
    } else {
      for (int a = 1; a <= states; ++a)
        add(product_state(q->state, a, static_cast<int>(mc_eba->num_Accepting)));
    }
  }
  printf("formula : %s\n", formula.c_str());

  // The product file holds all the inner run needs: the model goes.
  pds_delete(pds);
  deleteVal(abpdsStackValList);
  abpdsStackValList = nullptr;
  deleteVal(abpdsValList);
  abpdsValList = nullptr;
  ABPDSDestoryStateList(abpdsStatesList);
  abpdsStatesList = nullptr;
  nameTreeListDelete(mc_atoms);
  mc_atoms = nullptr;
  stack_num = 0;
  abpdsStackValNum = 0;
  abpdsValNum = 0;

  product_write_file(kClaimFile, formula);
  mc_write_peer_verdict(0);
  written.clear();

  // The product is read as an ordinary model against the claim that some
  // accepting product state repeats; the inverse mode swaps the verdict, so
  // "YES." tells that an accepting run exists.
  const int binary = mc_check_binary;
  const int abstraction = mc_abstraction;
  mc_LTPL = 0;
  mc_check_binary = 0;
  mc_abstraction = 0;
  mc_android = 0;
  mc_use_ba = 0;
  mc_inverse = 1;
  delete_efa(mc_EFA);
  mc_EFA = nullptr;
  build_ba("p");
  parse_pds(kProductFile);
  report_poststar(compute_poststar());
  mc_check_binary = binary;
  if (!binary) return 0;

  if (product_read_peer_verdict() == '1') {
    printf("\n Y(^o^)Y The Binary code %s satisfies the specification. Y(^o^)Y\n\n",
           product_binary_name ? product_binary_name : "");
    return 1;
  }
  // The next entry builds its rules in a manager of its own.
  pds_delete(&mc_pds);
  bdd_layout_quit();
  mc_abstraction = abstraction;
  mc_LTPL = 1;
  mc_inverse = 0;
  ba_delete(&mc_ba);
  return 0;
}

void ltpl_product_reset() { product_start.restore(); }
