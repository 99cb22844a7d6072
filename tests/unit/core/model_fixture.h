// model_fixture.h: variable blocks built by hand and BDD layouts for the
// core unit tests.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/common.h"
#include "core/ba.h"
#include "core/bdd.h"
#include "core/cycle.h"
#include "core/expr.h"
#include "core/fatrans.h"
#include "core/ftree.h"
#include "core/heads.h"
#include "core/ltl.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/netconv.h"
#include "core/pds.h"
#include "core/pdsread.h"
#include "core/prop.h"
#include "core/valuation.h"
#include "core/variables.h"

namespace testutil {

// ---- run state ----

/// Puts the run state of the engines, the readers, the layout and the
/// settings back to start-up through their owners' resets, releasing what the
/// owners hold, in the order their lifetimes need: the tables' and the
/// model's references before the manager they live in, the readers' records
/// before the lists that name them. The name table is left (fixtures start a
/// fresh one with name_global_empty).
inline void reset_run_state() {
  cycle_reset();
  heads_reset();
  fatrans_reset();
  pds_reset();
  pdsread_reset();
  prop_reset();
  expr_reset();
  ba_reset();
  ltl_reset();
  valuation_reset();
  variables_reset();
  bdd_layout_quit();
  nc_reset();
  ftree_reset();
  mcheck_reset();
  common_reset();
}

/// An order procedure (mc_reorderproc) that keeps every position at its own
/// BDD index. Leaves mc_shuffle as counted memory that the layout owns.
inline void identity_order() {
  const int n = 3 * global_vars + (mc_poststar ? 4 : 3) * local_vars + 1;
  mc_shuffle = static_cast<int*>(common_malloc(sizeof(int) * static_cast<size_t>(n)));
  for (int i = 0; i < n; i++) mc_shuffle[i] = i;
}

/// Lays out `globals` global and `locals` local bits under post* or pre* with
/// the order procedure `order`; undone by quit_layout().
inline void lay_out_bits(int globals, int locals, bool post = true,
                         mc_reorder_fn order = identity_order) {
  global_vars = globals;
  local_vars = locals;
  mc_poststar = post ? 1 : 0;
  mc_reorderproc = order;
  init_cudd();
}

/// Releases the layout and clears what lay_out_bits() set but mc_poststar.
inline void quit_layout() {
  bdd_layout_quit();
  mc_reorderproc = nullptr;
  global_vars = local_vars = 0;
}

// ---- blocks in counted memory, as the model reader leaves them ----

/// An empty block of procedure `procname` (0 for the globals). Counted memory,
/// released by free_blocks() once it is on mc_blocks.
inline block_t* new_block(Name procname) {
  block_t* blk = static_cast<block_t*>(common_malloc(sizeof(block_t)));
  *blk = block_t{procname, nullptr, nullptr, nullptr, nullptr};
  return blk;
}

/// The bits the block's variables take.
inline int bits_of(const block_t* blk) {
  int bits = 0;
  for (const ident_t* id = blk->idents; id; id = id->next)
    bits = id->index + (id->type ? id->type : 1) * (id->dim ? id->dim : 1);
  return bits;
}

/// Appends a variable (counted memory owned by the block); lo > hi declares a
/// scalar.
inline void add_var(block_t* blk, const char* name, int type, int lo = 0, int hi = -1) {
  ident_t* id = static_cast<ident_t*>(common_malloc(sizeof(ident_t)));
  id->varname = name_create(name);
  id->type = type;
  id->dim = hi >= lo ? hi - lo + 1 : 0;
  id->lo = hi >= lo ? lo : 0;
  id->hi = hi >= lo ? hi : 0;
  id->index = bits_of(blk);
  id->next = nullptr;
  ident_t** end = &blk->idents;
  while (*end) end = &(*end)->next;
  *end = id;
}

/// Points mc_blocks at `global` (its next links the local blocks) and
/// mc_maxblock at `maxblock`, and lays out their bits for post* with `order`
/// (null: the layout's own). Undone by quit_layout() and free_blocks().
inline void lay_out_blocks(block_t* global, block_t* maxblock, mc_reorder_fn order) {
  mc_blocks = global;
  mc_maxblock = maxblock;
  lay_out_bits(bits_of(global), bits_of(maxblock), true, order);
}

/// Frees the blocks of mc_blocks made by new_block() with their variables,
/// and empties mc_blocks, mc_maxblock and mc_localtree. The blocks' props
/// must be released before.
inline void free_blocks() {
  for (block_t* blk = mc_blocks; blk;) {
    block_t* next = blk->next;
    for (ident_t* id = blk->idents; id;) {
      ident_t* n = id->next;
      common_free(id, sizeof(ident_t));
      id = n;
    }
    common_free(blk, sizeof(block_t));
    blk = next;
  }
  mc_blocks = nullptr;
  mc_maxblock = nullptr;
  name_tree_delete(&mc_localtree);
}

// ---- blocks held by the test, outside the counted memory ----

/// A declared variable: type 0 boolean, else the width; dim 0 a scalar.
struct VarDecl {
  std::string name;
  int type;
  int dim = 0;
  int lo = 0;
};

/// Blocks and variables that live as long as the store.
class BlockStore {
 public:
  /// A block of these variables laid out from bit 0; `bits` gets its size.
  block_t* block(const std::vector<VarDecl>& vars, int* bits) {
    block_t& b = blocks_.emplace_back();
    b = block_t{};
    ident_t** tail = &b.idents;
    int index = 0;
    for (const VarDecl& v : vars) {
      ident_t& id = idents_.emplace_back();
      id = ident_t{};
      id.varname = name_create(v.name.c_str());
      id.type = v.type;
      id.dim = v.dim;
      id.lo = v.lo;
      id.hi = v.lo + v.dim - 1;
      id.index = index;
      index += (v.type ? v.type : 1) * (v.dim ? v.dim : 1);
      *tail = &id;
      tail = &id.next;
    }
    *bits = index;
    return &b;
  }

 private:
  std::deque<block_t> blocks_;
  std::deque<ident_t> idents_;
};

// ---- stand-in rules ----

/// A model rule that code under test only passes around and compares by
/// identity.
struct FakeRule {
  int id;
};
inline PDSTransition as_rule(FakeRule& r) { return reinterpret_cast<PDSTransition>(&r); }

// ---- integer constants ----

/// Puts the constant `name` = `value` in front of constlist (counted memory,
/// released by free_consts()).
inline void define_const(const char* name, int value) {
  const_t* c = static_cast<const_t*>(common_malloc(sizeof(const_t)));
  *c = const_t{name_create(name), value, 0, 0, constlist};
  constlist = c;
}

/// Frees the constants put on constlist after `before`.
inline void free_consts(const const_t* before) {
  while (constlist != before) {
    const_t* next = constlist->next;
    common_free(constlist, sizeof(const_t));
    constlist = next;
  }
}

// ---- checking a BDD by brute force ----

/// Values of the enumerated variables by label.
struct Vals {
  std::map<std::string, int> m;
  int operator()(const std::string& label) const { return m.at(label); }
};
using Expected = std::function<bool(const Vals&)>;

/// The value of `f` where BDD variable i is bits[i].
inline bool eval_bdd(DdNode f, const std::vector<char>& bits) {
  while (!dd_is_const(f))
    f = bits[static_cast<size_t>(dd_index(mc_mgr, f))] ? dd_then(f) : dd_else(f);
  return dd_is_one(f);
}

/// Compares `f` with `expected` under every assignment of the labelled
/// variables (vars[i] holds the BDD variables of labels[i], most significant
/// first), with every other bit 0 and again 1 (so `f` reads no other). The
/// first difference fails the test, named by `text`.
inline void check_bdd(DdNode f, const std::vector<std::string>& labels,
                      const std::vector<std::vector<DdNode>>& vars, const Expected& expected,
                      const std::string& text) {
  const size_t n = static_cast<size_t>(dd_num_vars(mc_mgr));
  std::vector<int> values(vars.size(), 0);
  for (;;) {
    Vals v;
    for (size_t s = 0; s < vars.size(); ++s) v.m[labels[s]] = values[s];
    for (char rest : {0, 1}) {
      std::vector<char> bits(n, rest);
      for (size_t s = 0; s < vars.size(); ++s) {
        const size_t w = vars[s].size();
        for (size_t j = 0; j < w; ++j)
          bits[static_cast<size_t>(dd_index(mc_mgr, vars[s][j]))] =
              static_cast<char>((values[s] >> (w - 1 - j)) & 1);
      }
      if (eval_bdd(f, bits) != expected(v)) {
        std::string at;
        for (auto& [k, val] : v.m) at += " " + k + "=" + std::to_string(val);
        ADD_FAILURE() << text << ": wrong at" << at << " (other bits " << int(rest) << ")";
        return;
      }
    }
    size_t s = 0;
    for (; s < vars.size(); ++s) {
      if (++values[s] < (1 << vars[s].size())) break;
      values[s] = 0;
    }
    if (s == vars.size()) return;
  }
}

}  // namespace testutil
