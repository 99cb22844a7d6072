// core/report.h: the report stage that ends every check: the verdict on
// standard output, in the peer verdict file and in the run log's verdict
// column, the listing of the automaton and the witness run; then the engine
// tables go.
//
// A check decides and returns what it found; it prints no verdict. Its report
// function turns the finding into a ReportVerdict (the answer, a peer-file
// policy and a log column), prints it with report_verdict, lists and traces
// while the tables still exist, and releases them last.
#pragma once

#include <string>

#include "core/poststar.h"
#include "core/prestar.h"

/// The peer verdict file, in the working directory.
inline constexpr const char* mc_peer_verdict_file = "com-with-kelvo.txt";
/// Replaces the peer verdict file by the one digit; skipped when it does not open.
void mc_write_peer_verdict(int digit);

/// What a check passes on in the peer verdict file.
enum ReportPeer {
  report_peer_none,  ///< nothing: the file is left alone
  report_peer_yes,   ///< "1" on YES; on NO the file is left alone
  report_peer_both,  ///< "1" on YES, "0" on NO
};

/// The verdict a check ends with.
struct ReportVerdict {
  bool yes;          ///< the answer shown, any swap for mc_inverse applied
  std::string tail;  ///< printed right after "YES" or "NO", the line end included
  ReportPeer peer;   ///< what the peer verdict file gets
  bool log;          ///< whether the run log gets the column "  Yes " or "  No "
};

/// Ends a check with `v`, in this order: the peer verdict file as `v.peer`
/// asks, the run log's column when `v.log`, then "YES" or "NO" and `v.tail` on
/// standard output.
void report_verdict(const ReportVerdict& v);

/// The verdict of post*: YES when the target is reached (mc_reach) or no
/// accepting run repeats (LTL), swapped under mc_inverse; "YES.\n" or
/// "NO.\n", the peer file gets 1 or 0, the log its column. For a boolean
/// program's reachability with its trace (mc_bp, mc_reach, mc_trace >= 2) the
/// line names the target label, "YES; Label l reachable.\n" or "NO; Label l
/// unreachable.\n" (the word follows the finding, not the swap), the peer file
/// gets only a YES and the log nothing.
ReportVerdict report_post_verdict(const PostStarResult& found);

/// The verdict of pre*: YES when the start configuration is accepted under
/// mc_reach and when it is not in the LTL check, swapped under mc_inverse;
/// "YES..........\n" or "NO..........\n", the peer file gets only a YES, the
/// log nothing.
ReportVerdict report_pre_verdict(const PreStarResult& found);

/// The report stage of post*: the verdict (report_post_verdict), under
/// mc_reach >= 2 the listing of p_trans, with mc_trace (without
/// mc_stop_after_post) and a goal the witness run (get_post_trace); then
/// releases the engine tables (cycle_reset, heads_reset, fatrans_reset).
void report_poststar(const PostStarResult& found);

/// The report stage of pre*: the verdict (report_pre_verdict), under
/// mc_reach >= 2 the listing of mc_trans, with mc_trace and an accepted start
/// configuration the witness run (get_pre_trace); then releases the engine
/// tables as report_poststar.
void report_prestar(const PreStarResult& found);
