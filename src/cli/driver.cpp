// cli/driver.cpp: the command line, start-up, mode dispatch and the run log.
#include "cli/driver.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/common.h"
#include "base/process.h"
#include "boolprog/bporder.h"
#include "cli/runs.h"
#include "core/bdd.h"
#include "core/cycle.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/netconv.h"
#include "core/reorder.h"
#include "core/variables.h"

namespace {

// Used for both the allocation and the release in mc_main, which must pass the same size.
constexpr size_t kProductBufferSize = 2048;
constexpr const char* kTaintTool = "./smali/baksmali/build/libs/baksmali";

const char* const kUsageLines[] = {
    "    -a\t\tenable automatic reordering (-aa: only during build)",
    "    -A\t        enable abstraction w.r.t. the specification. ",
    "    -b\t\tread a boolean program (sets -m2v2e0)",
    "    -c<..>\tchoose method for detecting cycles",
    "    -d\t        print debug information.",
    "    -Dx=n:\tdefine a value.",
    "    -e<n>\tchoose encoding method for boolean programs (n=0,1)",
    "    -f\t\tread <formula> as name of file containing Buchi automaton (LTL) or CTL formula",
    "    -g\t        Check API usage. ",
    "    -I<n>:\tdefine a optimization strategy of virus detector: (n=0,1,2)  ",
    "       \t        n=0 denotes no strategy (default), ",
    "       \t        n=1 denotes keywords strategy, ",
    "       \t        n=2 denotes sequential strategy. ",
    "    -l<n>:\tspecific specification logic (n=0~7) defalut is 0.",
    "       \t        0=ltl, ",
    "       \t        1=ctl, ",
    "       \t        2=check emptiness of the ABPDS, ",
    "       \t        3=model checking binary code, ",
    "       \t        4=SLTPL/LTPL, ",
    "       \t        5=model checking binary code by LTPL,",
    "       \t        6=SCTPL model-Checking for Android, ",
    "       \t        7=SLTPL model-Checking for Android, ",
    "       \t        8=Static taint analysis for Android.",
    "    -m<n>\tchoose initial ordering (n=0..2)",
    "    -o<n>\tenable live variable/mod-ref analysis,  output pds",
    "    -p<..>\tcomputation method (B=pre*, F=post*, D=demand, E=exhaustive)",
    "    -r<n>\tcompute reachability (n=1,2,3: print automaton)",
    "    -s<n>\tset verbosity",
    "    -t\t\tprint counterexample (-tP = PDS, -tN = Newton, -tX = XML)",
    "    -v<n>\tchoose bdd variable allocation (n=0..2)",
    "    --depth<n>:\tdefine the depth of the translation from procedures to pushdown system "
    "(n=1,2) default n=1",
    "    -n\t        translate LTPL formula into LTL formula (LTPL2LTL).",
};

const char* const kBanner =
    "\n"
    "Model checker for pushdown systems: LTL, CTL and predicate logics.\n"
    "This program comes with ABSOLUTELY NO WARRANTY.\n"
    "\n"
    "Version 1.0.0 (21.09.2010)\n"
    "\n";

// Set by mc_read_options before it parses anything, so the option readers can call usage without
// being handed argv.
const char* mc_myname = "";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }

/// Reads the letters of one option group ("-pBa"), left to right; a letter's
/// value follows it directly and whatever follows the value is the next letter.
class OptionGroup {
 public:
  // Position 1 skips the leading dash. A lone "-" is therefore an empty group that is done at
  // once.
  explicit OptionGroup(char* arg) : arg_(arg), pos_(1) {}

  bool done() const { return arg_[pos_] == '\0'; }
  // Does not test for the end, so callers check done() first. The lookahead methods need no such
  // check: at the end they see the terminating zero, which is neither a digit nor a capital.
  char letter() { return arg_[pos_++]; }

  /// The digit right after the letter, consumed; -1 when none follows.
  int optional_digit() { return is_digit(arg_[pos_]) ? arg_[pos_++] - '0' : -1; }
  /// The next character whatever it is, consumed; -1 at the end of the group.
  int one_char() { return done() ? -1 : static_cast<unsigned char>(arg_[pos_++]); }
  /// The next capital, consumed; 0 when the next character is none.
  char capital() { return is_capital(arg_[pos_]) ? arg_[pos_++] : 0; }
  /// The next character if it is `c`, consumed.
  bool accept(char c) {
    if (arg_[pos_] != c) return false;
    pos_++;
    return true;
  }
  /// The text from the current letter to the end, consuming all of it.
  char* rest_from_letter() {
    // letter() has already moved past the letter, hence the step back: "-Dx=5" yields "Dx=5", with
    // the D included.
    char* rest = arg_ + pos_ - 1;
    // Moving to the terminator makes done() true, so the text is not read again as option letters.
    pos_ = strlen(arg_);
    return rest;
  }

 private:
  char* arg_;
  size_t pos_;
};

// Consumes capitals until another character appears, so "-cOSa" picks owcty_method and
// find_summary and leaves "a" as the next option. The cycle method, the edge method and
// mc_elimstuff are independent choices; within one of them the last letter wins.
void read_cycle_methods(OptionGroup& g) {
  while (char c = g.capital()) {
    switch (c) {
      case 'C': mc_cyclemethod = compute_closure; break;
      case 'E': mc_cyclemethod = el_method; break;
      case 'O': mc_cyclemethod = owcty_method; break;
      case 'X': mc_cyclemethod = xb_decomp; break;
      case 'D': mc_edgemethod = find_direct; break;
      case 'S': mc_edgemethod = find_summary; break;
      case 'N': mc_elimstuff = 0; break;
      case 'T': mc_elimstuff = 1; break;
      default: usage(mc_myname);
    }
  }
}

// Direction (B or F) and demand (D or E) are separate settings, so "-pFE" sets both and "-pB"
// leaves mc_demand as it was.
void read_computation_methods(OptionGroup& g) {
  while (char c = g.capital()) {
    switch (c) {
      case 'B': mc_poststar = 0; break;
      case 'F': mc_poststar = 1; break;
      case 'D': mc_demand = 1; break;
      case 'E': mc_demand = 0; break;
      default: usage(mc_myname);
    }
  }
}

// Flags are only ever set here, so repeated -l options accumulate, and the order of tests in
// dispatch decides which mode runs. A missing digit or 0 changes nothing.
void read_logic(int d) {
  switch (d) {
    case -1: case 0: break;
    case 1: mc_logic_lang_CTL = 1; break;
    case 2: mc_check_emptiness = 1; break;
    case 3: mc_check_binary = 1; mc_CTPL = 1; break;
    case 4: mc_LTPL = 1; break;
    // Sets the binary flag too, yet dispatch tests mc_LTPL first, so this runs run_ltpl and not
    // run_binary_ctpl.
    case 5: mc_check_binary = 1; mc_LTPL = 1; break;
    case 6: mc_android = 1; mc_CTPL = 1; mc_API_Usage = 1; mc_logic_lang_CTL = 1; break;
    case 7: mc_LTPL = 1; mc_API_Usage = 1; mc_android = 1; break;
    case 8: mc_taint_android = 1; break;
    default: usage(mc_myname);
  }
}

// The checks on mc_bp see only options already read: "-bm2" is accepted and "-m2b" ends in usage,
// while after "-m0b" the later b replaces the ordering chosen by m0.
void read_initial_order(int d) {
  switch (d) {
    case -1: break;
    case 0:
      if (mc_bp) usage(mc_myname);
      mc_reorderproc = reorder_lgbitvarcopy;
      break;
    case 1: mc_reorderproc = reorder_lgvarbitcopy; break;
    case 2:
      if (!mc_bp) usage(mc_myname);
      mc_reorderproc = bp_reorder_dep;
      break;
    default: usage(mc_myname);
  }
}

void read_statistics(int d) {
  if (d < 0) {
    mc_stats = 1;
    mc_verbose = 0;
    mc_print_cudd = 0;
    return;
  }
  // Level 1 gives statistics only, level 2 adds the BDD package figures, and higher levels raise
  // the verbosity: "-s5" gives mc_verbose 3. "-s0" turns all three off.
  mc_stats = d >= 1;
  mc_print_cudd = d >= 2;
  mc_verbose = d >= 2 ? d - 2 : 0;
}

void read_trace(OptionGroup& g) {
  // A bare -t raises the level by one, while a suffix letter below overwrites it with a fixed one.
  // mc_main prepares a trace file prefix only from level 2 on.
  mc_trace++;
  if (g.accept('P')) {
    mc_trace = 1;
  } else if (g.accept('S')) {
    mc_stop_after_post = 1;
    mc_trace = 1;
  } else if (g.accept('N')) {
    mc_trace = 2;
  } else if (g.accept('X')) {
    mc_trace = 3;
  }
}

/// "--depth<digits>": the digits add to the depth read so far.
void read_depth(OptionGroup& g) {
  // The second dash was consumed as the option letter, so the word is matched from its "d".
  for (const char* w = "depth"; *w; w++)
    if (!g.accept(*w)) usage(mc_myname);
  while (!g.done()) {
    int d = g.optional_digit();
    // Tests before multiplying, since signed overflow is undefined. With a 32-bit int and d = 7
    // the limit is 214748364, so 2147483647 still fits; with d = 8 it drops to 214748363 and
    // 2147483648 is refused.
    if (d < 0 || mc_depth > (INT_MAX - d) / 10) usage(mc_myname);
    mc_depth = mc_depth * 10 + d;
  }
}

// Settings take effect as they are read, so for options that touch the same variable the last one
// wins. A letter's reader must consume just its own value, because the loop takes whatever follows
// as the next letter: "-bs3t" is b, s3 and t.
void read_option_group(char* arg) {
  OptionGroup g(arg);
  while (!g.done()) {
    int d;
    switch (g.letter()) {
      case 'a': mc_autoreorder++; break;
      case 'A': mc_abstraction++; break;
      case 'b':
        mc_bp++;
        // Presets for boolean programs: a later -v or -m1 overrides them, an earlier one is lost.
        mc_sepvar = 2;
        mc_reorderproc = bp_reorder_dep;
        break;
      case 'c': read_cycle_methods(g); break;
      case 'd': isdebug = 1; break;
      case 'D': define_value(g.rest_from_letter()); break;
      case 'e':
        if ((d = g.one_char()) >= 0) mc_encoding = d - '0';
        break;
      case 'f':
        mc_use_ba++;
        mc_ctl_read_from_file++;
        break;
      case 'g':
        mc_API_Usage = 1;
        mc_CTPL = 1;
        break;
      case 'I':
        d = g.optional_digit();
        if (d == 1 || d == 2) mc_strategy = d;
        else if (d > 2) usage(mc_myname);
        break;
      case 'l': read_logic(g.optional_digit()); break;
      case 'm': read_initial_order(g.optional_digit()); break;
      case 'n': mc_LTPL2LTL = 1; break;
      case 'o':
        mc_Output_PDS = 1;
        d = g.optional_digit();
        // The digit is a bit mask: 2 selects live variables, 1 mod/ref. "-o1" gives mc_elimdead 0
        // and mc_globals 1; a bare -o equals "-o3". mc_elimdead must become 2, not 1, because
        // bp_create_pds compares it with 2.
        mc_elimdead = d < 0 ? 2 : (d & 2);
        mc_globals = d < 0 ? 1 : (d & 1);
        break;
      case 'p': read_computation_methods(g); break;
      case 'q':
        // Only the three worklist orders exist; any other value would leave
        // queued transitions unprocessed.
        if ((d = g.one_char()) >= 0) {
          if (d < '0' || d > '2') usage(mc_myname);
          mc_queue = d - '0';
        }
        break;
      case 'r':
        d = g.optional_digit();
        // Stored one higher than the digit, so that "-r0" is still nonzero and dispatch picks
        // reachability; "-r2" gives 3.
        mc_reach = d < 0 ? 1 : d + 1;
        break;
      case 's': read_statistics(g.optional_digit()); break;
      case 't': read_trace(g); break;
      case 'v':
        // Variable allocations exist for 0 to 3 only.
        if ((d = g.one_char()) >= 0) {
          if (d < '0' || d > '3') usage(mc_myname);
          mc_sepvar = d - '0';
        }
        break;
      case '-': read_depth(g); break;
      default: usage(mc_myname);
    }
  }
}

/// A copy of the model path without the suffix of its last component.
char* trace_prefix(const char* src) {
  // Works on a heap copy because the suffix is cut in place; the caller owns the result.
  char* prefix = strdup(src);
  char* component = strrchr(prefix, '/');
  component = component ? component + 1 : prefix;
  char* dot = strrchr(component, '.');
  // Only the last component is searched, so "a.b/prog" stays whole and "a.b/prog.bp" becomes
  // "a.b/prog". A name that merely starts with a dot, such as ".model", is kept, as cutting it
  // would leave nothing.
  if (dot && dot != component) *dot = '\0';
  return prefix;
}

/// The emptiness check is the mode that runs when -l2 is given and no mode
/// that the dispatch takes first.
bool runs_emptiness_check() {
  // Must mirror the order of tests in dispatch. If a mode is placed ahead of the emptiness check
  // there but not excluded here, mc_main would let it start with a null formula.
  return mc_check_emptiness && !mc_taint_android && !mc_reach && !mc_LTPL &&
         !mc_logic_lang_CTL && !mc_check_binary;
}

void run_taint_analysis(const mc_arguments& args) {
  const char* argv[] = {kTaintTool, "-e1", args.src, args.formfile, nullptr};
  process_run(argv, nullptr);
}

void dispatch(const mc_arguments& args) {
  // The first matching flag wins, whatever other modes were requested.
  if (mc_taint_android) run_taint_analysis(args);
  else if (mc_reach) {
    // A reachability run reads a pushdown system, whatever -l1 or -l6 said.
    mc_logic_lang_CTL = 0;
    run_reachability(args.src, args.formfile);
  }
  else if (mc_LTPL) run_ltpl(args.src, args.formfile);
  else if (mc_logic_lang_CTL) run_ctl(args.src, args.formfile);
  else if (mc_check_binary) run_binary_ctpl(args.src, args.formfile);
  else if (mc_check_emptiness) run_emptiness(args.src);
  else run_ltl(args.src, args.formfile);
}

void closing_statistics() {
  if (mc_stats || mc_verbose) printf("\n");
  // Comes before the table below, which prints mctime_total. It refers to mark 1, set at the start
  // of mc_main.
  common_resource_patch(1, "overall", &mctime_total);
  // mc_mgr is null when no BDD manager was set up, as after the external taint tool, so its uses
  // here are guarded.
  if ((mc_print_cudd || mc_verbose) && mc_mgr) dd_print_info(mc_mgr, stdout);
  if (mc_verbose >= 3 && mc_mgr) print_shuffle();
  if (mc_verbose >= 2) {
    // Runs that never lay out a model have no package readings to show.
    long memory_kb = mc_mgr ? dd_memory_in_use(mc_mgr) >> 10 : 0;
    int peak_nodes = mc_mgr ? static_cast<int>(dd_peak_live_nodes(mc_mgr) / 1024) : 0;
    printf("\n %7.2f %7.2f %7.2f %7.2f %7.2f %8ld %5d %9.2f\n", mctime_read, mctime_post,
           mctime_pre2, mctime_head, mctime_pre3, memory_kb, peak_nodes, mctime_total);
  }
}

}  // namespace

void usage(const char* myname) {
  const char* slash = strrchr(myname, '/');
  const char* name = slash ? slash + 1 : myname;
  fprintf(stderr,
          "\n%s -- model checker for pushdown systems\n\nUsage: %s [options] <modelfile> "
          "<formula>\n\n    Options:\n",
          name, name);
  for (const char* line : kUsageLines) fprintf(stderr, "%s\n", line);
  fputs(kBanner, stderr);
  exit(1);
}

// Options and filenames may be mixed: the first argument without a dash is the model, the second
// the formula. Options after the filenames still count.
mc_arguments mc_read_options(int argc, char* argv[]) {
  mc_myname = argv[0];
  mc_arguments args;
  for (int i = 1; i < argc; i++) {
    char* arg = argv[i];
    if (arg[0] == '-') {
      read_option_group(arg);
    } else if (!args.src) {
      args.src = arg;
    } else if (!args.formfile) {
      args.formfile = arg;
    } else {
      common_error("more than two filenames on the command line");
    }
  }
  return args;
}

int mc_main(int argc, char* argv[]) {
  if (argc < 2) usage(argv[0]);

  nc_rundir = nc_get_path(argv[0]);
  common_resource_init();
  common_resource_setmark(1);
  timeout(20);
  product_buffer = static_cast<char*>(common_malloc(kProductBufferSize));
  name_global_empty();
  variables_reset();
  // These defaults have to precede mc_read_options; set later, they would undo -m, -b and -c.
  mc_reorderproc = reorder_lgbitvarcopy;
  mc_cyclemethod = owcty_method;
  mc_edgemethod = find_direct;

  mc_arguments args = mc_read_options(argc, argv);
  if (!args.src) usage(argv[0]);
  // Can be judged only once all options are known: "-l2" alone needs no formula, but "-l2r" runs
  // reachability and does.
  if (!args.formfile && !runs_emptiness_check()) usage(argv[0]);
  // Needed only for the Newton and XML traces of a boolean program's reachability run, whose file
  // names start with this prefix.
  if (mc_bp && mc_reach && mc_trace >= 2) bp_trace_fileprefix = trace_prefix(args.src);
  mc_sstate = name_create("__s__");
  // Opened only to find out early whether the model can be read. The handle is closed again, and
  // the chosen mode receives the path.
  FILE* model = fopen(args.src, "r");
  if (!model) common_error("**\n The file %s does not exist! **\n", args.src);
  fclose(model);
  common_log("\n%s     %s    ", args.src, args.formfile ? args.formfile : "");

  dispatch(args);

  closing_statistics();
  common_free(product_buffer, kProductBufferSize);
  return 0;
}
