// ltpl/regsub.cpp: the substitution of values into regular expressions.
#include "ltpl/regsub.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "abpds/formula.h"
#include "base/common.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/valuation.h"
#include "ltpl/nfa.h"

namespace {

// Set while one text is read.
const std::map<int, int>* regsubValuation = nullptr;
// Filled by regsub_actions::done at the end of a parse and null otherwise; regsubstitution owns
// the text and frees it.
char* regsubstitutedStr = nullptr;

// Copies with malloc, terminator included, because the helpers below release their operands with
// free.
char* regsub_text(const std::string& text) {
  char* copy = static_cast<char*>(malloc(text.size() + 1));
  memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

/// `before` e `after`, freeing e.
char* regsub_wrap(const char* before, char* e, const char* after) {
  // The new text must be complete before e is freed, since e is one of its parts.
  std::string text = std::string(before) + e + after;
  free(e);
  return regsub_text(text);
}

/// "(" e op f ")", freeing both operands.
char* regsub_join(char* e, char op, char* f) {
  std::string text = std::string("(") + e + op + f + ")";
  free(e);
  free(f);
  return regsub_text(text);
}

/// A constant of the binary-code modes: the union of the cells whose value
/// set holds its number or "TOP".
std::string regsub_cells(Name a) {
  // Cells are compared by number, so the constant's name is first read as a decimal.
  const int64_t number = std::strtoll(name_globals_array[a], nullptr, 10);
  const int64_t top = valuation_handle_value(name_create("TOP"));
  std::string text;
  for (ValList v = abpdsStackValList; v; v = v->next) {
    const ValuationValues& values = valuation_set(v->name);
    if (!values.count(number) && !values.count(top)) continue;
    // With matching cells 3 and 7 the text grows from "(3" to "(3+7" and is closed below as
    // "(3+7)"; a single match gives "(3)".
    text += (text.empty() ? "(" : "+") + std::to_string(v->cell);
  }
  return text.empty() ? "false" : text + ")";
}

}  // namespace

// Not reentrant: the reader's actions take the valuation from, and leave their result in, two
// file-level pointers. Both are set before the parse, and regsuberror never returns, so a syntax
// error does not reach name_create.
Name regsubstitution(const char* text, const std::map<int, int>& valuation) {
  regsubValuation = &valuation;
  regsubstitutedStr = nullptr;
  reg_scan_text(text);
  regsubparse();
  reg_scan_done();
  regsubValuation = nullptr;
  const Name result = name_create(regsubstitutedStr);
  free(regsubstitutedStr);
  regsubstitutedStr = nullptr;
  return result;
}

void regsuberror(const char* info) {
  common_error("syntax error in regular expression in regsubparse: %s.\n", info);
}

char* regsub_actions::symbol(Name a) {
  if (!isStackVariable(a)) {
    if (mc_check_binary) return regsub_text(regsub_cells(a));
    return regsub_text(name_globals_array[a]);
  }
  // The stored value is printed as a cell number in the binary-code modes; otherwise it indexes
  // name_globals_array.
  auto it = regsubValuation->find(a);
  if (it == regsubValuation->end())
    common_error("No value found for the variable %s!\n", name_globals_array[a]);
  if (mc_check_binary) return regsub_text(std::to_string(it->second));
  return regsub_text(name_globals_array[it->second]);
}

char* regsub_actions::any() { return regsub_text("|"); }

char* regsub_actions::sum(char* e, char* f) { return regsub_join(e, '+', f); }

char* regsub_actions::cat(char* e, char* f) { return regsub_join(e, '.', f); }

char* regsub_actions::star(char* e) { return regsub_wrap("(", e, ")*"); }

char* regsub_actions::group(char* e) { return regsub_wrap("(", e, ")"); }

// Takes over e without copying it.
void regsub_actions::done(char* e) { regsubstitutedStr = e; }
