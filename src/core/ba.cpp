// core/ba.cpp: building the never claim of the run (from a claim file, the
// inverse mode or SPIN), and its clean-up: canonical labels and pruning.
#include "core/ba.h"


#include <cstdio>
#include <cstring>
#include <string>

#include "base/common.h"
#include "base/process.h"
#include "core/ltl.h"
#include "core/mcheck.h"
#include "core/netconv.h"
#include "core/prop.h"

namespace {

constexpr const char* ba_claim_file = "tmp.ba";

/// Opens the claim `path`. A file that opens but is no regular file (a
/// directory, a device) is refused before the scanner would fail on it
/// naming nothing.
FILE* ba_open(const char* path) {
  FILE* f = common_fopen_regular(path);
  if (!f) common_error("cannot open file %s", path);
  return f;
}

/// The first line of `f` that holds more than blanks, without its line end;
/// the empty text when there is none. Leaves `f` at its start.
std::string ba_first_line(FILE* f) {
  std::string line;
  int c;
  while ((c = fgetc(f)) != EOF) {
    if (c == '\n') {
      if (line.find_first_not_of(" \t\r") != std::string::npos) break;
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  rewind(f);
  return line;
}

/// Runs SPIN on the negated formula `text` with its output into "tmp.ba" and
/// returns the opened claim. Whatever SPIN did not translate ends the run: a
/// claim left from an earlier run is never read.
FILE* ba_run_spin(const char* text) {
  process_unlink(ba_claim_file);
  process_result r = nc_run_spin(text, ba_claim_file);
  if (!r.started && r.error == 0) {
    // No SPIN anywhere: that was reported, and there is no claim.
    common_error("cannot open file %s", ba_claim_file);
  }
  if (!r.started) common_error("spin could not translate the formula: %s", strerror(r.error));
  FILE* f = ba_open(ba_claim_file);
  // SPIN reports what it rejects (6.5.2 rejects X, for one) on its standard
  // output, so its message is the first line of the file.
  std::string first = ba_first_line(f);
  size_t start = first.find_first_not_of(" \t");
  bool claim = start != std::string::npos && first.compare(start, 5, "never") == 0;
  if (r.status != 0 || !claim) {
    std::string detail = first;
    if (detail.empty())
      detail = r.status != 0 ? "exit status " + std::to_string(r.status) : "no never claim";
    common_error("spin could not translate the formula: %s", detail.c_str());
  }
  return f;
}

/// Quoted atoms of the formula are properties over the model's variables:
/// the property list is emptied for every claim, and for a formula read by
/// the LTL side every atom text that begins with a double quote is parsed
/// onto it, in ascending Name order (the order of ltl_nametree).
void ba_register_properties(bool formula_atoms) {
  init_properties();
  if (!formula_atoms || !ltl_nametree) return;
  for (int i = 0; i < ltl_nametree->used; i++) {
    Name atom = ltl_nametree->data[i]->name;
    if (name_globals_array[atom][0] != '"') continue;
    add_property(atom);
  }
}

void ba_free_trans(BATransition t) {
  ftree_delete(t->condition);
  common_free(t, sizeof *t);
}

/// The run state that ba_reset puts back.
const common_start_values<mc_ba, ba_nametree, actstates, ba_cstate> ba_start;

}  // namespace

void build_ba(const char* formula) {
  FILE* claim;
  if (mc_use_ba) {
    claim = ba_open(formula);
  } else if (mc_inverse) {
    build_formula(formula);
    claim = ba_open(ba_claim_file);
  } else {
    // The shared buffer holding the text is used again before SPIN runs.
    std::string text = build_formula(formula);
    claim = ba_run_spin(text.c_str());
  }

  mc_ba = ba_empty();
  name_tree_delete(&ba_nametree);
  ba_scan_file(claim);
  baparse();
  fclose(claim);
  bain = nullptr;

  ba_register_properties(!mc_use_ba);
  if (!mc_use_ba) name_tree_delete(&ltl_nametree);
  ba_canonicize(&mc_ba);
  name_tree_delete(&ba_nametree);
  ba_minimize(&mc_ba);
}

BuechiAutomaton ba_empty() { return BuechiAutomaton{nullptr, 0, nullptr}; }

void ba_insert_trans(BuechiAutomaton* ba, Name from_state, FormulaTree condition, Name to_state) {
  BATransition t = static_cast<BATransition>(common_malloc(sizeof(BATransitionStruct)));
  t->from_state = from_state;
  t->condition = condition;
  t->to_state = to_state;
  t->next = ba->transitions;
  ba->transitions = t;
}

void ba_canonicize(BuechiAutomaton* ba) {
  auto canonical = [](Name label) {
    NameNode node = name_tree_find(ba_nametree, label);
    return node ? node->refname : label;
  };
  // A goto to a label that no state carries would silently drop every run
  // through that option. The list runs against the claim's order, so the
  // last one found is the first written.
  Name undefined = 0;
  for (BATransition t = ba->transitions; t; t = t->next)
    if (!name_tree_find(ba_nametree, t->to_state)) undefined = t->to_state;
  if (undefined)
    common_error("label %s not defined in Buechi automaton", name_globals_array[undefined]);
  ba->start_state = canonical(ba->start_state);
  for (BATransition t = ba->transitions; t; t = t->next) {
    t->from_state = canonical(t->from_state);
    t->to_state = canonical(t->to_state);
    name_set_insert(&ba->states, t->from_state);
    name_set_insert(&ba->states, t->to_state);
  }
}

void ba_dfs(BuechiAutomaton* ba, Name v, NameSet* states) {
  name_set_insert(states, v);
  for (BATransition t = ba->transitions; t; t = t->next)
    if (t->from_state == v && !name_set_find(*states, t->to_state)) ba_dfs(ba, t->to_state, states);
}

void ba_minimize(BuechiAutomaton* ba) {
  NameSet reachable = nullptr;
  ba_dfs(ba, ba->start_state, &reachable);
  BATransList kept = nullptr;
  BATransition t = ba->transitions;
  while (t) {
    BATransition next = t->next;
    if (name_set_find(reachable, t->from_state)) {
      t->next = kept;
      kept = t;
    } else {
      ba_free_trans(t);
    }
    t = next;
  }
  ba->transitions = kept;
  name_set_delete(&reachable);
}

void ba_delete(BuechiAutomaton* ba) {
  BATransition t = ba->transitions;
  while (t) {
    BATransition next = t->next;
    ba_free_trans(t);
    t = next;
  }
  ba->transitions = nullptr;
  name_set_delete(&ba->states);
}

void ba_reset() {
  ba_delete(&mc_ba);
  name_tree_delete(&ba_nametree);
  name_set_delete(&actstates);
  ba_start.restore();
}
