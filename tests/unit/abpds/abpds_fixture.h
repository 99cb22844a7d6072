// abpds_fixture.h: the run state of the alternating-system tests.
#pragma once

#include "abpds/abpds.h"
#include "abpds/abpdsread.h"
#include "abpds/afa.h"
#include "abpds/ctl.h"
#include "abpds/fixpoint.h"
#include "abpds/product.h"
#include "base/common.h"
#include "core/model_fixture.h"
#include "core/name.h"

namespace testutil {

/// Puts the alternating systems, their automata and formulas and the core's
/// run state back to start-up, in the order their lifetimes need, and starts
/// a fresh name table.
inline void reset_abpds_state() {
  if (!common_strbuf) common_resource_init();
  afa_reset();
  fixpoint_reset();
  product_reset();
  abpds_reset();
  abpdsread_reset();
  ctl_reset();
  reset_run_state();
  name_global_empty();
}

}  // namespace testutil
