// core/mcheck.h: the run settings read from the command line, and the phase
// times kept for the closing statistics.
//
// Written only by the driver while it reads the options (and by the few runs
// that adjust a setting before reading a model); read by every engine.
#pragma once

#include "base/common.h"  // mc_stats, read by the resource marks

struct HeadStruct;
struct CNodeStruct;

/// Initial BDD variable order: fills the order of the variable copies once the
/// model's variables are known.
using mc_reorder_fn = void (*)();
/// Cycle method: marks, on the cycle graph of one component, which valuations
/// lie on an accepting cycle; returns 1 when some node has any.
using mc_cycle_fn = char (*)(CNodeStruct* snode);
/// Edge method: examines the component at *goalptr, advances *goalptr past it
/// and returns a repeating head of it, or none.
using mc_edge_fn = HeadStruct* (*)(HeadStruct** goalptr);

// ---- option flags (driver) -------------------------------------------------
inline constinit int mc_poststar = 1;           ///< 1 post*, 0 pre*
inline constinit int mc_demand = 1;             ///< demand-driven saturation
inline constinit int mc_elimstuff = 1;          ///< elimination step of the edge methods
inline constinit int mc_ctl_read_from_file = 1; ///< formula argument names a file
inline constinit char mc_autoreorder = 0;       ///< -a count: 1 reorder, 2 only while building
inline constinit int mc_print_cudd = 0;         ///< BDD package report at the end

inline constinit int mc_verbose = 0;
inline constinit int mc_trace = 0;
inline constinit int mc_bp = 0;
inline constinit int mc_reach = 0;
inline constinit int mc_sepvar = 0;
inline constinit int mc_elimdead = 0;
inline constinit int mc_globals = 0;
inline constinit int mc_stop_after_post = 0;
inline constinit int mc_queue = 0;
inline constinit int mc_encoding = 0;
inline constinit int mc_use_ba = 0;
inline constinit int mc_logic_lang_CTL = 0;
inline constinit int mc_check_emptiness = 0;
inline constinit int mc_CTPL = 0;
inline constinit int mc_check_binary = 0;
inline constinit int mc_depth = 0;
inline constinit int mc_strategy = 0;
inline constinit int mc_abstraction = 0;
inline constinit int mc_API_Usage = 0;
inline constinit int mc_LTPL = 0;
inline constinit int mc_LTPL2LTL = 0;
inline constinit int mc_Output_PDS = 0;
inline constinit int mc_android = 0;
inline constinit int mc_taint_android = 0;
inline constinit int mc_inverse = 0;  ///< set by the LTPL product check
inline constinit int isdebug = 0;     ///< -d: debug listings of the alternating engine

// Chosen once by the driver; the defaults are set at start-up.
inline constinit mc_reorder_fn mc_reorderproc = nullptr;
inline constinit mc_cycle_fn mc_cyclemethod = nullptr;
inline constinit mc_edge_fn mc_edgemethod = nullptr;

// ---- phase times (seconds), for the phase-time line -------------------------
inline constinit float mctime_read = 0;
inline constinit float mctime_post = 0;
inline constinit float mctime_pre2 = 0;
inline constinit float mctime_pre3 = 0;
inline constinit float mctime_head = 0;
inline constinit float mctime_total = 0;

// ---- run state set by the driver --------------------------------------------
inline constinit int mc_sstate = 0;             ///< Name of "__s__", any remaining stack
inline constinit char* product_buffer = nullptr; ///< 2048 counted scratch bytes
inline constinit char* bp_trace_fileprefix = nullptr; ///< model path without suffix
