// cli/runs.h: the runs that decide a check by saturation: reachability (-r),
// LTL and CTL on a pushdown system, and whether an alternating system has an
// accepting run (-l2); and the LTPL run. A run reads, then checks; the check
// leaves what was read, so it can be decided again on it.
#pragma once

// ---- run state ------------------------------------------------------------------------

/// The model argument of the LTPL run, named by the messages of its check of
/// executables. Kept here: only the run sets it, and core has no use for it.
inline constinit const char* mc_binpro = nullptr;

/// Puts mc_binpro back to start-up (null). Releases nothing: it is an argument.
void runs_reset();

/// The reachability run: run_read_reachability, then run_check. Every failure
/// is fatal.
void run_reachability(const char* src, const char* formfile);

/// The LTL run: run_read_ltl, then run_check. Every failure is fatal.
void run_ltl(const char* src, const char* formfile);

/// What the reachability run checks: interns `formfile` as
/// mc_reach_target_label, reads the model `src`, adds the target rules for
/// `formfile` ("state:symbol") and switches reordering off under -aa. The model
/// (mc_pds) replaces any earlier one, which the caller releases first.
void run_read_reachability(const char* src, const char* formfile);

/// What the LTL run checks: builds the Büchi automaton of `formfile` (an LTL
/// formula through SPIN, or with -f a never-claim file) before the model `src`
/// is read, since every rule is inserted as its product with it; then reads as
/// run_read_reachability, without a target.
void run_read_ltl(const char* src, const char* formfile);

/// Decides the check on the model read: saturates (post* or pre* by
/// mc_poststar) and reports (core/report.h), which releases the engine tables.
/// The model stays as it was read.
void run_check();

/// The CTL run (-l1, -l6): reads the formula file `formfile`
/// (build_ctl_formula), then the model `src` into its product with the
/// formula (build_abpds; -b: parse_bp), prepares the product, saturates the
/// automaton afa and tells whether the start configuration satisfies the
/// formula, with the run log's column "   Yes    " or "   No    "; a model
/// without a start configuration gets the automaton's listing instead and no
/// column. Ends with the counts line. Every failure is fatal.
void run_ctl(const char* src, const char* formfile);

/// The emptiness run (-l2): reads the alternating system `src` (parse_abpds),
/// without valuations even under -g, saturates the automaton afa and tells
/// whether the start configuration has an accepting run; a system without a
/// start configuration gets the automaton's listing instead. Appends nothing
/// to the run log. Every failure is fatal.
void run_emptiness(const char* src);

/// The CTPL run on an executable (-l3): reads the formula file `formfile`
/// (build_ctl_formula), then the program model of the executable `src`
/// (binary_read_program); with -A collapses and lists the program; with -o
/// writes the translated model and ends with status 1; otherwise checks the
/// entries (checking_binary), tells the verdict with the run log's column
/// "   Yes    " or "   No    ", then the instruction count, printed and
/// logged after the verdict. Every failure is fatal.
void run_binary_ctpl(const char* src, const char* formfile);

/// The LTPL run (-l4, -l5, -l7): reads the formula file `formfile`
/// (build_ltpl_formula); under -l5 goes on with the program model of the
/// executable `src` (binary_read_program), collapsed and listed with -A,
/// writes the translated model with -o ("%s,,  %s\n" first; status 1) and
/// otherwise logs the instruction count, checks the entries
/// (checking_binary_LTPL) and tells the verdict with the column "   Yes    "
/// or "   No    ". Otherwise reads the
/// model `src` (build_epds, through the front ends under -g and -l7), expands
/// the quantifiers when the formula holds a universal one or with -n
/// (printing the formula before and after), builds and lists the formula's
/// automaton and checks the product (translate2LTLPDS). Sets mc_poststar: the
/// product is checked by post*, whatever -pB said. Fatal: "No LTPL formual
/// found!\n" when no formula is read or the expansion leaves none.
void run_ltpl(const char* src, const char* formfile);
