// core/report.cpp: the verdicts of the checks, the peer verdict file, the run
// log's verdict column, and the end of the engine tables.
#include "core/report.h"

#include <cstdio>
#include <string>

#include "base/common.h"
#include "core/cycle.h"
#include "core/fatrans.h"
#include "core/heads.h"
#include "core/listing.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/pds.h"
#include "core/trace.h"

namespace {

// The verdict, listing and witness are done: nothing of the saturation is
// read any more.
void report_release_tables() {
  cycle_reset();
  heads_reset();
  fatrans_reset();
}

}  // namespace

void mc_write_peer_verdict(int digit) {
  FILE* f = fopen(mc_peer_verdict_file, "w");
  if (!f) return;  // a peer file that does not open is skipped
  fprintf(f, "%d", digit);
  fclose(f);
}

void report_verdict(const ReportVerdict& v) {
  if (v.peer == report_peer_both || (v.peer == report_peer_yes && v.yes)) {
    mc_write_peer_verdict(v.yes ? 1 : 0);
  }
  if (v.log) common_log("%s", v.yes ? "  Yes " : "  No ");
  printf("%s%s", v.yes ? "YES" : "NO", v.tail.c_str());
}

ReportVerdict report_post_verdict(const PostStarResult& found) {
  const bool goal = found.goal != nullptr;
  if (mc_bp && mc_reach && mc_trace >= 2) {
    // A boolean-program trace goes to its writers: the line names the target.
    const bool yes = goal != (mc_inverse != 0);
    std::string tail = "; Label ";
    tail += name_globals_array[bp_reach_target_label];
    tail += goal ? " reachable.\n" : " unreachable.\n";
    return ReportVerdict{yes, tail, report_peer_yes, false};
  }
  const bool yes = (goal == (mc_reach != 0)) != (mc_inverse != 0);
  return ReportVerdict{yes, ".\n", report_peer_both, true};
}

ReportVerdict report_pre_verdict(const PreStarResult& found) {
  const bool yes = (mc_reach ? found.accepted : !found.accepted) != (mc_inverse != 0);
  return ReportVerdict{yes, "..........\n", report_peer_yes, false};
}

void report_poststar(const PostStarResult& found) {
  report_verdict(report_post_verdict(found));
  if (mc_reach >= 2) print_post_automaton(&p_trans);
  if (found.goal && mc_trace && !mc_stop_after_post) get_post_trace(found.goal);
  report_release_tables();
}

void report_prestar(const PreStarResult& found) {
  report_verdict(report_pre_verdict(found));
  if (mc_reach >= 2) print_pre_automaton(&mc_trans);
  if (found.accepted && mc_trace) get_pre_trace();
  report_release_tables();
}
