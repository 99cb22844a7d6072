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
// Each gives the options that set it, what it means, and who reads it ("no
// reader yet": a setting of a subsystem that is not built).

// The saturation and the cycle search.
inline constinit int mc_poststar = 1;      ///< -pF 1 post*, -pB 0 pre*; runs, layout, engines
inline constinit int mc_demand = 1;        ///< -pD 1, -pE 0: stop once answered; engines
inline constinit int mc_elimstuff = 1;     ///< -cT 1, -cN 0: flip elimination; cycle search
inline constinit int mc_queue = 0;         ///< -q<n> n: worklist 0 LIFO, 1 FIFO, 2 prio; fatrans
inline constinit char mc_autoreorder = 0;  ///< -a count: reorder (2: while building); layout, runs

// Output.
inline constinit int mc_print_cudd = 0;       ///< -s<n> 1 for n >= 2: BDD report; the driver
inline constinit int mc_verbose = 0;          ///< -s<n>: n-2 (0 below 2); progress everywhere
inline constinit int mc_trace = 0;            ///< -t adds 1, -tP 1, -tN 2, -tX 3: witnesses
inline constinit int mc_stop_after_post = 0;  ///< -tS 1 (and trace 1): no post* witness

// The checking mode and its inputs; the dispatch reads the modes.
inline constinit int mc_reach = 0;   ///< -r<n>: n+1 (1 alone): reachability; engines, rules
inline constinit int mc_use_ba = 0;  ///< -f count: the formula is a claim file; build_ba
inline constinit int mc_ctl_read_from_file = 1;  ///< -f adds 1: formula file; no reader yet
inline constinit int mc_logic_lang_CTL = 0;      ///< -l1, -l6 1: CTL mode; the model reader
inline constinit int mc_check_emptiness = 0;     ///< -l2 1: the alternating emptiness mode
inline constinit int mc_CTPL = 0;                ///< -l3, -l6, -g 1: CTPL; no reader yet
inline constinit int mc_check_binary = 0;        ///< -l3, -l5 1: binary-code mode; rules, values
inline constinit int mc_LTPL = 0;                ///< -l4, -l5, -l7 1: LTPL mode; rules, reader
inline constinit int mc_API_Usage = 0;           ///< -g, -l6, -l7 1: API usage; front ends
inline constinit int mc_android = 0;             ///< -l6, -l7 1: Android; the front ends
inline constinit int mc_taint_android = 0;       ///< -l8 1: the Android taint-analysis mode
inline constinit int mc_LTPL2LTL = 0;            ///< -n 1: LTPL into LTL; no reader yet
inline constinit int mc_abstraction = 0;         ///< -A count: abstraction; the C front end
inline constinit int mc_strategy = 0;            ///< -I1, -I2: virus detector; no reader yet
inline constinit int mc_inverse = 0;  ///< set by the LTPL check: ltl.tmp claim, verdict inverted
inline constinit int isdebug = 0;     ///< -d 1: debug listings of the alternating engine

// Boolean programs.
inline constinit int mc_bp = 0;      ///< -b count: a boolean program; runs, layout, guards, traces
inline constinit int mc_sepvar = 0;  ///< -v<n> n, -b 2: variable allocation; no reader yet
inline constinit int mc_encoding = 0;    ///< -e<c>: c - '0', the encoding; no reader yet
inline constinit int mc_elimdead = 0;    ///< -o<n>: n & 2 (2 alone): live variables; no reader yet
inline constinit int mc_globals = 0;     ///< -o<n>: n & 1 (1 alone): mod/ref; no reader yet
inline constinit int mc_Output_PDS = 0;  ///< -o<n> 1: output the pushdown system; no reader yet
inline constinit int mc_depth = 0;       ///< --depth<digits>: translation depth; no reader yet

// Chosen once by the driver: its start-up choices (the default order,
// OWCTY and the direct edge method) replace these nulls before the options
// are read; -m<n> and -b choose the order, -c<..> the cycle and edge methods.
inline constinit mc_reorder_fn mc_reorderproc = nullptr;  ///< read by init_cudd (null: default)
inline constinit mc_cycle_fn mc_cyclemethod = nullptr;    ///< read by the cycle search
inline constinit mc_edge_fn mc_edgemethod = nullptr;      ///< read by the cycle search

// ---- phase times (seconds), for the phase-time line -------------------------
// Set by the phase's closing mark, read by the driver's closing statistics.
inline constinit float mctime_read = 0;   ///< reading the model (no phase sets it yet)
inline constinit float mctime_post = 0;   ///< post*
inline constinit float mctime_pre2 = 0;   ///< the second pass of pre*
inline constinit float mctime_pre3 = 0;   ///< pre*
inline constinit float mctime_head = 0;   ///< the head search of the cycle methods
inline constinit float mctime_total = 0;  ///< the whole run

// ---- run state set by the driver --------------------------------------------
inline constinit int mc_sstate = 0;                    ///< Name of "__s__", any remaining stack
inline constinit char* product_buffer = nullptr;       ///< 2048 counted scratch bytes
inline constinit char* bp_trace_fileprefix = nullptr;  ///< model path without suffix

/// Puts every global of this header back to its start-up value: the option
/// flags, the three method choices (null, not the driver's start-up choices),
/// the phase times and the driver's run state. Releases nothing:
/// product_buffer and bp_trace_fileprefix belong to the driver, which
/// allocates and frees them, so they are only forgotten.
void mcheck_reset();
