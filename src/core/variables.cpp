// core/variables.cpp: the variable blocks of a model, variable occurrences,
// named properties and the integer constants.
#include "core/variables.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/common.h"

namespace {

/// The decimal number at the start of `s` (after blanks and a sign), 0
/// without digits, saturated to the int range.
int variables_read_number(const char* s) {
  long v = strtol(s, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

/// Every global of variables.h, as it stands at start-up.
const common_start_values<mc_blocks, mc_localtree, mc_maxblock, global_vars, local_vars, constlist,
                          quantlist>
    variables_start;

}  // namespace

void variables_reset() {
  for (const_t* c = constlist; c;) {
    const_t* next = c->next;
    common_free(c, sizeof(const_t));
    c = next;
  }
  name_tree_delete(&mc_localtree);
  variables_start.restore();
}

void define_value(char* s) {
  char* eq = s[0] ? strchr(s + 1, '=') : nullptr;
  if (!eq) common_error("'=' expected in define");
  *eq = '\0';
  const_t* c = static_cast<const_t*>(common_malloc(sizeof(const_t)));
  c->name = name_create(s + 1);
  c->value = variables_read_number(eq + 1);
  c->lower = 0;
  c->upper = 0;
  c->next = constlist;
  constlist = c;
}
