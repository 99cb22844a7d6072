// core/mcheck.cpp: putting the run settings back to their start-up values.
#include "core/mcheck.h"

namespace {

/// Every global of mcheck.h, as it stands at start-up.
const common_start_values<
    mc_poststar, mc_demand, mc_elimstuff, mc_queue, mc_autoreorder, mc_print_cudd, mc_verbose,
    mc_trace, mc_stop_after_post, mc_reach, mc_use_ba, mc_ctl_read_from_file, mc_logic_lang_CTL,
    mc_check_emptiness, mc_CTPL, mc_check_binary, mc_LTPL, mc_API_Usage, mc_android,
    mc_taint_android, mc_LTPL2LTL, mc_abstraction, mc_strategy, mc_inverse, isdebug, mc_bp,
    mc_sepvar, mc_encoding, mc_elimdead, mc_globals, mc_Output_PDS, mc_depth, mc_reorderproc,
    mc_cyclemethod, mc_edgemethod, mctime_read, mctime_post, mctime_pre2, mctime_pre3, mctime_head,
    mctime_total, mc_sstate, product_buffer, bp_trace_fileprefix>
    mcheck_start;

}  // namespace

void mcheck_reset() { mcheck_start.restore(); }
