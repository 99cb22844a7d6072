// ltpl_fixture.h: the run state of the linear-time predicate logic tests.
#pragma once

#include "abpds/abpds_fixture.h"
#include "ltpl/eba.h"
#include "ltpl/efa.h"
#include "ltpl/ltpl.h"
#include "ltpl/nfa.h"
#include "ltpl/product.h"

namespace testutil {

/// Puts the linear-time formula reader and automaton, the alternating systems and their
/// formulas and the core's run state back to start-up, and starts a fresh
/// name table. Every ltpl test calls it in SetUp and TearDown.
inline void reset_ltpl_state() {
  if (!common_strbuf) common_resource_init();
  eba_reset();
  efa_reset();
  nfa_reset();
  ltpl_product_reset();
  ltpl_reset();
  reset_abpds_state();
}

}  // namespace testutil
