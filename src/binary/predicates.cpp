// binary/predicates.cpp: instruction predicates at one instruction.
#include "binary/predicates.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/common.h"
#include "binary/imports.h"
#include "binary/walker.h"
#include "core/mcheck.h"
#include "core/name.h"

namespace {

const char* predicates_text(Name n) { return name_globals_array[n]; }

bool predicates_is_top(Name n) { return std::strcmp(predicates_text(n), "TOP") == 0; }

/// The number a constant's text stands for, and whether the whole text is a
/// decimal number (as the formula readers keep it: digits after an optional
/// sign).
bool predicates_decimal(Name n, int64_t* value) {
  const char* text = predicates_text(n);
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  *value = static_cast<int32_t>(v);
  return end != text && *end == '\0' && errno == 0;
}

bool predicates_holds_top(const AsmValueSet& values) { return values.count(asm_top_value()) != 0; }

/// The operands of one statement, as the parameters see them.
struct Operands {
  bool has_source;
  bool has_destination;
  AsmValueSet source;       ///< the values
  AsmValueSet destination;  ///< the identity
};

Operands predicates_operands(ASMStatement stmt) {
  Operands o;
  o.has_source = stmt->source.exp != nullptr;
  o.has_destination = stmt->destination.exp != nullptr;
  if (o.has_source) o.source = eval_expr(stmt->source.exp, stmt->asmstate, 1);
  if (o.has_destination) o.destination = eval_expr(stmt->destination.exp, stmt->asmstate, 0);
  return o;
}

/// Whether the parameters' count fits the operands: none for no source, one
/// for a source alone, two for a source and a destination.
bool predicates_arity(ParamList list, const Operands& o) {
  if (!list) return !o.has_source;
  if (!o.has_source) return false;
  const ParamList second = list->next;
  if ((second != nullptr) != o.has_destination) return false;
  return !second || !second->next;
}

/// The index of the operand set `values` in abpdsValList; -1 (with the
/// lookup's message) when the domain does not have it.
int predicates_index(const AsmValueSet& values) {
  const int probe = valuation_set_new();
  valuation_set(probe) = values;
  const int index = findOperValIndex(abpdsValList, probe);
  valuation_set_destroy(probe);
  return index;
}

/// The import at the smallest value of a call's targets, or null.
const ImportFunction* predicates_call_import(const AsmValueSet& targets) {
  const AsmValue t = *targets.begin();
  if (asm_value_is_handle(t) || !importTable) return nullptr;
  return static_cast<const ImportTable*>(importTable)->find(static_cast<int>(t));
}

bool predicates_is_call(ASMStatement stmt) {
  return std::strcmp(predicates_text(stmt->inst), "call") == 0;
}

/// Whether a constant is the wildcard: its text, or in the expansion mode
/// its set.
bool predicates_wildcard(Name param, bool expansion) {
  return expansion ? valuation_set(param).count(asm_top_value()) != 0 : predicates_is_top(param);
}

/// "call('f)": the answer of the import-name rule, for a constant first
/// parameter that is not the wildcard.
bool predicates_call_rule(ParamList list, ASMStatement stmt, bool expansion = false) {
  return predicates_is_call(stmt) && list && list->type == 1 &&
         !predicates_wildcard(list->name, expansion);
}

DdNode predicates_full() { return dd_ref(CTLFullset); }

/// B ∧ (x = index), taking B.
DdNode predicates_and_index(DdNode b, Name x, int index) {
  const DdNode eq = build_index_bdd(x, index);
  const DdNode r = dd_and(CTLBDDMgr, b, eq);
  dd_deref(CTLBDDMgr, eq);
  dd_deref(CTLBDDMgr, b);
  return r;
}

/// B ∨ ¬(x = index), taking B.
DdNode predicates_or_not_index(DdNode b, Name x, int index) {
  const DdNode eq = build_index_bdd(x, index);
  const DdNode ne = dd_not(CTLBDDMgr, eq);
  dd_deref(CTLBDDMgr, eq);
  const DdNode r = dd_or(CTLBDDMgr, b, ne);
  dd_deref(CTLBDDMgr, ne);
  dd_deref(CTLBDDMgr, b);
  return r;
}

/// NULL for the constant false, else `b` (taken).
DdNode predicates_unless_false(DdNode b) {
  if (b == CTLEmptyset) {
    dd_deref(CTLBDDMgr, b);
    return DD_NONE;
  }
  return b;
}

/// Whether `set` is one of the operand domain's sets, the value the
/// expansion gave a variable, rather than a constant of the formula that the
/// expansion made a set.
bool predicates_domain_set(Name set) {
  for (ValList v = abpdsValList; v; v = v->next)
    if (v->name == set) return true;
  return false;
}

/// A parameter of the expansion mode: a variable's value set must equal the
/// operand's; a constant of the formula matches as it does unexpanded (the
/// operand may hold its value, or "TOP"), so that -n keeps the verdict; the
/// wildcard's set matches any operand.
bool predicates_set_matches(Name param, const AsmValueSet& values) {
  if (predicates_wildcard(param, true)) return true;
  const ValuationValues& set = valuation_set(param);
  if (predicates_domain_set(param)) return set == values;
  if (values.count(asm_top_value())) return true;
  for (int64_t c : set)
    if (values.count(c)) return true;
  return false;
}

bool predicates_ltpl_constant(Name param, const AsmValueSet& values, bool second, bool expansion) {
  return expansion ? predicates_set_matches(param, values)
                   : predicate_constant_matches(param, values, second);
}

/// A variable of the linear-time guard needs a variable to exist.
void predicates_need_variables() {
  if (!ctlQuantVarList) common_error("Error: no variables!\n");
}

}  // namespace

bool predicate_constant_matches(Name param, const AsmValueSet& values, bool second) {
  if (predicates_is_top(param)) return true;
  if (predicates_holds_top(values)) return true;
  int64_t number = 0;
  const bool decimal = predicates_decimal(param, &number);
  // A register destination is named by its register, never by a number.
  if (second && !decimal) return values.count(asm_handle_value(param)) != 0;
  return values.count(number) != 0;
}

DdNode build_conj_bdd_from_statement(ParamList list, ASMStatement stmt) {
  const Operands o = predicates_operands(stmt);
  if (!predicates_arity(list, o)) return DD_NONE;
  if (predicates_call_rule(list, stmt)) {
    const ImportFunction* f = predicates_call_import(o.source);
    return f && f->name == list->name ? predicates_full() : DD_NONE;
  }
  DdNode b = predicates_full();
  const AsmValueSet* sets[2] = {&o.source, &o.destination};
  int at = 0;
  for (ParamList p = list; p; p = p->next, at++) {
    const AsmValueSet& values = *sets[at];
    if (p->type == 1) {
      if (predicate_constant_matches(p->name, values, at == 1)) continue;
      dd_deref(CTLBDDMgr, b);
      return DD_NONE;
    }
    // An unknown operand takes any value.
    if (predicates_holds_top(values)) continue;
    const int index = predicates_index(values);
    if (index < 0) {
      dd_deref(CTLBDDMgr, b);
      return DD_NONE;
    }
    b = predicates_and_index(b, p->name, index);
  }
  return predicates_unless_false(b);
}

DdNode build_disj_bdd_from_statement(ParamList list, ASMStatement stmt) {
  const Operands o = predicates_operands(stmt);
  if (!list) return o.has_source ? predicates_full() : DD_NONE;
  if (!o.has_source) return predicates_full();
  if ((list->next != nullptr) != o.has_destination) return predicates_full();
  if (predicates_call_rule(list, stmt)) {
    const ImportFunction* f = predicates_call_import(o.source);
    return f && f->name == list->name ? DD_NONE : predicates_full();
  }
  DdNode b = dd_ref(CTLEmptyset);
  const AsmValueSet* sets[2] = {&o.source, &o.destination};
  int at = 0;
  for (ParamList p = list; p && at < 2; p = p->next, at++) {
    const AsmValueSet& values = *sets[at];
    if (p->type == 1) {
      if (predicate_constant_matches(p->name, values, at == 1)) continue;
      dd_deref(CTLBDDMgr, b);
      return predicates_full();
    }
    // A variable at an unknown operand matches under every valuation, so it
    // gives no reason for a mismatch; the other parameter still may.
    if (predicates_holds_top(values)) continue;
    const int index = predicates_index(values);
    if (index < 0) continue;
    b = predicates_or_not_index(b, p->name, index);
  }
  return predicates_unless_false(b);
}

int build_conj_bdd_from_statement_LTPL(ParamList list, ASMStatement stmt, bool expansion) {
  const Operands o = predicates_operands(stmt);
  if (!predicates_arity(list, o)) return 0;
  if (predicates_call_rule(list, stmt, expansion)) {
    const ImportFunction* f = predicates_call_import(o.source);
    if (expansion) {
      const std::set<int64_t>& set = valuation_set(list->name);
      if (set == o.source) return 1;
      return f && set.count(f->name) ? 1 : 0;
    }
    if (!f || f->name != list->name) return 0;
    // The call binds nothing: the first variable keeps its value.
    if (ctlQuantVarList) {
      const char* x = predicates_text(ctlQuantVarList->name);
      common_addbuf("  %s=%s' ", x, x);
    }
    return 1;
  }
  const ParamList second = list ? list->next : nullptr;
  bool first_wrote = false;
  if (list) {
    if (list->type == 1) {
      if (!predicates_ltpl_constant(list->name, o.source, false, expansion)) return 0;
    } else {
      predicates_need_variables();
      const char* x = predicates_text(list->name);
      if (!predicates_holds_top(o.source)) {
        const int index = predicates_index(o.source);
        if (index < 0) return 0;
        common_addbuf(" %s=%d ", x, index);
        first_wrote = true;
      } else if (!second) {
        common_addbuf(" %s=%s' ", x, x);
      }
    }
  }
  if (!second) return 1;
  if (second->type == 1) {
    return predicates_ltpl_constant(second->name, o.destination, true, expansion) ? 1 : 0;
  }
  predicates_need_variables();
  const char* y = predicates_text(second->name);
  if (!predicates_holds_top(o.destination)) {
    const int index = predicates_index(o.destination);
    if (index < 0) return 0;
    if (first_wrote) {
      common_addbuf(" & %s=%d ", y, index);
    } else {
      common_addbuf("  %s=%d ", y, index);
    }
  } else if (!first_wrote) {
    common_addbuf("  %s=%s' ", y, y);
  }
  return 1;
}

// ---- at a control state ------------------------------------------------------------

bool predicate_stub_return_at(Name state) { return mc_asm_atom.count(state) != 0; }

bool predicate_reused_at(Name state) { return reuse_mc_asm_atom.count(state) != 0; }

Name predicate_mnemonic_at(Name state, bool* operands) {
  const ASMStatement stmt = Program ? Program->find(state) : nullptr;
  if (operands) *operands = stmt && stmt->source.exp;
  return stmt ? stmt->inst : 0;
}

DdNode predicate_bdd_at(ParamList list, Name state) {
  return build_conj_bdd_from_statement(list, Program->find(state));
}

DdNode predicate_negation_at(ParamList list, Name state) {
  return build_disj_bdd_from_statement(list, Program->find(state));
}

int predicate_guard_at(ParamList list, Name state, bool expansion) {
  return build_conj_bdd_from_statement_LTPL(list, Program->find(state), expansion);
}
