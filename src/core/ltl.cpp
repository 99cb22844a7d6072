// core/ltl.cpp: reading LTL formulas, naming their atoms for SPIN, printing
// them in SPIN's syntax, and the never claim of the inverse mode.
#include "core/ltl.h"


#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "core/mcheck.h"

namespace {

constexpr const char* ltl_inverse_input = "ltl.tmp";
constexpr const char* ltl_claim_file = "tmp.ba";

/// The names generated in the current reading, in creation order. The name
/// tree holds both directions of the map, so this tells a generated name
/// apart from an atom text that happens to be a key too.
std::vector<Name> ltl_generated;

/// The atom nodes of the formula being parsed, in reading order, still
/// holding their texts: names are given once every atom is known, so that no
/// generated name can be spelled like one of them.
std::vector<FormulaTree> ltl_atom_nodes;

/// Every global of ltl.h that ltl_reset puts back, as it stands at start-up.
const common_start_values<ltl_tree, ltl_nametree, ltl_prop_count> ltl_start;

bool ltl_is_generated(Name name) {
  return std::find(ltl_generated.begin(), ltl_generated.end(), name) != ltl_generated.end();
}

void ltl_begin_reading() {
  name_tree_delete(&ltl_nametree);
  ltl_generated.clear();
  ltl_atom_nodes.clear();
}

/// The next generated name that is no atom text of this formula: a model
/// name used in the formula must stay checkable whatever it is called.
Name ltl_fresh_name(const std::vector<Name>& texts) {
  Name name;
  do {
    name = ltl_create_prop_name();
  } while (std::binary_search(texts.begin(), texts.end(), name));
  return name;
}

/// Gives every atom of the formula just parsed its generated name (one per
/// distinct text, in reading order) and fills both directions of
/// ltl_nametree.
void ltl_name_atoms() {
  std::vector<Name> texts;
  for (FormulaTree node : ltl_atom_nodes) texts.push_back(node->ident);
  std::sort(texts.begin(), texts.end());
  for (FormulaTree node : ltl_atom_nodes) {
    const Name text = node->ident;
    if (NameNode known = name_tree_find(ltl_nametree, text)) {
      node->ident = known->refname;
      continue;
    }
    const Name generated = ltl_fresh_name(texts);
    ltl_generated.push_back(generated);
    name_tree_insert(&ltl_nametree, name_tree_mknode(text, generated, nullptr));
    name_tree_insert(&ltl_nametree, name_tree_mknode(generated, text, nullptr));
    node->ident = generated;
  }
  ltl_atom_nodes.clear();
}

void ltl_read() {
  ltlparse();
  ltl_scan_done();
  ltl_name_atoms();
}

/// The inverse-mode claim: from T0_init to accept_S9 whenever the disjunction
/// holds, T0_init always open, and back from accept_S9; it accepts the runs on
/// which the disjunction holds infinitely often.
void ltl_build_inverse_claim(FormulaTree tree) {
  common_strbuf_new();
  common_addbuf("never  {\nT0_init:\n    if\n    ::");
  if (tree)
    LTL2BA_OR(tree);
  else
    common_addbuf("(0)");  // the empty disjunction never holds
  common_addbuf(
      " -> goto accept_S9\n    :: (1) -> goto T0_init\n    fi;\naccept_S9:\n    if\n"
      "    :: (1) -> goto T0_init\n    fi;\n}");
}

const char* ltl_build_inverse() {
  FILE* in = common_fopen_regular(ltl_inverse_input);
  if (!in) common_error("LTL formula does not find!\n");
  ltl_scan_file(in);
  ltl_read();
  ltl_build_inverse_claim(ltl_tree);
  FILE* out = fopen(ltl_claim_file, "w");
  if (!out) common_error("cannot open file %s", ltl_claim_file);
  fputs(common_strbuf, out);
  fclose(out);
  fclose(in);
  ltlin = nullptr;
  ftree_delete(ltl_tree);
  ltl_tree = nullptr;
  return nullptr;
}

/// SPIN's text of an operator: a prefix operator stands before "(", a binary
/// one between its operands (only U and V with blanks around).
const char* ltl_operator_text(int token) {
  switch (token) {
    case F_NOT:
      return "!";
    case F_F:
      return "<>";
    case F_G:
      return "[]";
    case F_X:
      return "X";
    case F_AND:
      return "&&";
    case F_OR:
      return "||";
    case F_IMP:
      return "->";
    case F_EQV:
      return "<->";
    case F_U:
      return " U ";
    default:
      return " V ";
  }
}

}  // namespace

void ltl_reset() {
  ftree_delete(ltl_tree);
  ltl_begin_reading();
  ltl_scan_done();
  ltl_start.restore();
}

const char* build_formula(const char* formula) {
  ltl_begin_reading();
  if (mc_inverse) return ltl_build_inverse();

  ltl_scan_text(formula);
  ltl_read();
  common_strbuf_new();
  ltl_printform(ltl_tree);
  printf("\n********** %s\n", common_strbuf);
  ftree_delete(ltl_tree);
  ltl_tree = nullptr;
  return common_strbuf;
}

Name ltl_create_prop_name() {
  // "prop" and at most 7 base-26 digits of an unsigned counter.
  char text[16] = "prop";
  int len = 4;
  unsigned n = ltl_prop_count++;
  do {
    text[len++] = static_cast<char>('a' + n % 26);
    n /= 26;
  } while (n > 0);
  text[len] = '\0';
  return name_create(text);
}

FormulaTree ltl_atom(Name text) {
  FormulaTree node = ftree_create(F_IDENT, text, nullptr, nullptr);
  ltl_atom_nodes.push_back(node);
  return node;
}

Name ltl_atom_text(Name generated) {
  if (!ltl_is_generated(generated)) return 0;
  NameNode node = name_tree_find(ltl_nametree, generated);
  return node ? node->refname : 0;
}

void ltl_printform(FormulaTree tree) {
  switch (tree->token) {
    case F_FALSE:
      common_addbuf("false");
      return;
    case F_TRUE:
      common_addbuf("true");
      return;
    case F_IDENT:
      common_addbuf("%s", name_globals_array[tree->ident]);
      return;
    case F_NOT:
    case F_F:
    case F_G:
    case F_X:
      common_addbuf("%s(", ltl_operator_text(tree->token));
      ltl_printform(tree->left);
      common_addbuf(")");
      return;
    case F_AND:
    case F_OR:
    case F_IMP:
    case F_EQV:
    case F_U:
    case F_V:
      common_addbuf("(");
      ltl_printform(tree->left);
      common_addbuf("%s", ltl_operator_text(tree->token));
      ltl_printform(tree->right);
      common_addbuf(")");
      return;
    default:
      common_error("unknown token (%i)", tree->token);
  }
}

void LTL2BA_OR(FormulaTree tree) {
  switch (tree->token) {
    case F_OR:
      LTL2BA_OR(tree->left);
      common_addbuf(" || ");
      LTL2BA_OR(tree->right);
      return;
    case F_IDENT:
      common_addbuf("(%s)", name_globals_array[tree->ident]);
      return;
    default:
      // "ltl.tmp" only ever holds a disjunction of state names.
      common_error("unknown token (%i)", tree->token);
  }
}

void ltlerror(const char* info) { common_error("syntax error in formula: %s", info); }
