// boolprog/bptrace.cpp: the trace masks, the cube chooser and the two trace
// writers of boolean programs, and core's trace hooks.
#include "boolprog/bptrace.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "base/common.h"
#include "boolprog/bpanal.h"
#include "boolprog/bpexpr.h"
#include "boolprog/bptree.h"
#include "core/bdd.h"
#include "core/fatrans.h"
#include "core/mcheck.h"
#include "core/pds.h"
#include "core/seam_boolprog.h"
#include "core/variables.h"

namespace {

const char* bpt_text(Name n) { return name_globals_array[n]; }

// The function whose stack symbol `symbol` is.
bp_fun_t bpt_owner(Name symbol) {
  // A symbol entered under no function ends the run with an error, so callers use the result
  // without a null check.
  auto* f = static_cast<bp_fun_t>(bp_lookup(bp_labeltree, symbol, BP_SCOPE_LABEL));
  if (!f) common_error("name lookup failure (%s/%d)", bpt_text(symbol), BP_SCOPE_LABEL);
  return f;
}

// The text of a symbol after its owner's name and ':' (the owner's name may
// hold ':' itself), or null for a symbol without a user label.
const char* bpt_label_text(Name symbol) {
  // For a function "a:b", the symbol "a:b:C_12" gives "C_12"; cutting at the first colon would
  // give "b:C_12". The colon test after the prefix keeps function "f" from matching a symbol that
  // begins "fg:".
  const char* text = bpt_text(symbol);
  auto* f = static_cast<bp_fun_t>(bp_lookup(bp_labeltree, symbol, BP_SCOPE_LABEL));
  if (f) {
    const char* own = bpt_text(f->funname);
    const size_t len = std::strlen(own);
    if (std::strncmp(text, own, len) == 0 && text[len] == ':') return text + len + 1;
  }
  // Reached when the symbol has no owner in the label tree or its text does not begin with the
  // owner's name; here the first colon decides.
  const char* colon = std::strchr(text, ':');
  return colon ? colon + 1 : nullptr;
}

// Without mc_globals or a usedglob table nothing is known about the function's use of globals, so
// every slot counts as used and none is left out of a mask.
bool bpt_uses_global(bp_fun_t f, int slot) {
  if (!mc_globals || !f->funnode || !f->funnode->usedglob) return true;
  return f->funnode->usedglob[slot] != 0;
}

// Equals the number of globals when bpt_uses_global has no table to consult.
int bpt_used_count(bp_fun_t f) {
  int n = 0;
  for (bp_ident_t g = bp_globals; g; g = g->next) n += bpt_uses_global(f, g->index);
  return n;
}

int bpt_index(const DdNode* copy, int slot) { return dd_index(mc_mgr, copy[slot]); }

// Builds two tables that are inverse to each other: vars lists the distinct BDD indices in
// ascending order, perm leads from an index back to its place or to -1. Indices {7, 3, 7} give
// vars [3, 7], perm[3] = 0 and perm[7] = 1. The argument itself is sorted and shortened. Every
// index must be below bdd_layout_nvars, the length of perm.
bp_mask_t bpt_make_mask(std::vector<int>& vars) {
  std::sort(vars.begin(), vars.end());
  vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
  bp_mask_t m = bp_new<bp_mask_element>();
  m->nv = static_cast<int>(vars.size());
  m->vars = static_cast<int*>(bp_alloc(sizeof(int) * (vars.size() + 1)));
  m->perm = static_cast<int*>(bp_alloc(sizeof(int) * (static_cast<size_t>(bdd_layout_nvars) + 1)));
  for (int i = 0; i < bdd_layout_nvars; i++) m->perm[i] = -1;
  for (int k = 0; k < m->nv; k++) {
    m->vars[k] = vars[static_cast<size_t>(k)];
    m->perm[m->vars[k]] = k;
  }
  return m;
}

// ---- the scratch valuation ---------------------------------------------------------

std::vector<unsigned char> bpt_values;  // by layout position
std::vector<int> bpt_position;          // BDD index -> layout position

// A position outside the valuation reads as 0. The values are those the latest bp_print_state
// stored, so this is meaningful only inside its print callbacks.
int bpt_value(int position) {
  if (position < 0 || static_cast<size_t>(position) >= bpt_values.size()) return 0;
  return bpt_values[static_cast<size_t>(position)];
}

// ---- text helpers -------------------------------------------------------------------

// A file-name component: '%' and '/' would change the path.
std::string bpt_path_part(const char* s) {
  // "a/b" becomes "a%2Fb". Because '%' is escaped too, a name that already reads "a%2Fb" becomes
  // "a%252Fb" and the two cannot share a file.
  std::string out;
  for (; *s; s++) {
    if (*s == '%')
      out += "%25";
    else if (*s == '/')
      out += "%2F";
    else
      out += *s;
  }
  return out;
}

// An XML attribute value.
std::string bpt_attr(const std::string& s) {
  // Works on one input character at a time, so the '&' of an entity just written is not escaped
  // again.
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string bpt_prefixed(const char* suffix) {
  std::string name = bp_trace_fileprefix;
  name.append(suffix);
  return name;
}

// Opening with "w" empties an existing file. Failure is fatal, so callers print to the result
// unchecked; they also close it.
FILE* bpt_open_write(const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) common_error("could not open trace file %s for writing", name.c_str());
  return f;
}

// The cube of the copies that belong to the position below (q and the
// lowest local copy): after post* q, y'''; after pre* q, y''.
DdNode bpt_below_cube(int post) { return post ? mc_cube8 : mc_cube2; }

// The top valuation of c without the copies of the position below.
DdNode bpt_top_values(Path c, int post) { return dd_exist(mc_mgr, c->bdd, bpt_below_cube(post)); }

// ---- Newton text trace -------------------------------------------------------------

void bpn_print_bddvars(FILE* file, bp_ident_t blk, int offset) {
  // Only variables whose name starts with '{' are shown, which leaves out slots such as "*ret%d".
  // The sum offset + index is a layout position, with the offset chosen by bp_print_state.
  for (bp_ident_t v = blk; v; v = v->next) {
    const char* name = bpt_text(v->varname);
    if (name[0] != '{') continue;
    std::fprintf(file, "%s=%d ", name, bpt_value(offset + v->index));
  }
}

// The label prefix selects the output: "c2bp_b_12" prints "12" on a line, "c2bp_i_..." prints the
// variables followed by ";", and other labels print nothing.
void bp_output_path_post(FILE* file, Path p, int post) {
  const char* label = bpt_label_text(p->name);
  if (!label) return;
  if (std::strncmp(label, "c2bp_b_", 7) == 0) {
    std::fprintf(file, "%s\n", label + 7);
  } else if (std::strncmp(label, "c2bp_i_", 7) == 0) {
    DdNode v = bpt_top_values(p, post);
    bp_print_state(file, v, bpn_print_bddvars, p->name, post);
    dd_deref(mc_mgr, v);
    std::fprintf(file, ";\n");
  }
}

// ---- XML trace: name maps -----------------------------------------------------------

struct bpx_fun_entry {
  Name source;
  Name file;
};

// Both trees point to records from bp_alloc, which bpstruc_reset releases; bp_get_trace_xml
// therefore starts them again from null on each call.
bp_tree_t bpx_vmap = nullptr;
bp_tree_t bpx_fmap = nullptr;

// The whitespace-separated words of a map file, in groups of `width`; a
// group cut short by the end of the file is dropped.
std::vector<std::vector<std::string>> bpx_read_words(const std::string& name, size_t width) {
  FILE* f = std::fopen(name.c_str(), "r");
  if (!f) common_error("could not open trace file %s for reading", name.c_str());
  std::vector<std::vector<std::string>> groups;
  std::vector<std::string> group;
  std::string word;
  // The end of the file is handled as a separator before the loop stops, so a last word without a
  // newline still counts. Line breaks have no other meaning than blanks: with width 2, "a b c"
  // yields {a, b} and drops c, and one surplus word shifts all later groups.
  for (int c = std::fgetc(f);; c = std::fgetc(f)) {
    if (c == EOF || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      if (!word.empty()) {
        group.push_back(word);
        word.clear();
        if (group.size() == width) {
          groups.push_back(group);
          group.clear();
        }
      }
      if (c == EOF) break;
    } else {
      word += static_cast<char>(c);
    }
  }
  std::fclose(f);
  return groups;
}

// Each group of three words is a function name of the program, its source name and its source
// file.
void bpx_setup_fmap() {
  for (const auto& g : bpx_read_words(bpt_prefixed(".f"), 3)) {
    bpx_fun_entry* e = bp_new<bpx_fun_entry>();
    e->source = name_create(g[1].c_str());
    e->file = name_create(g[2].c_str());
    bp_insert_decl(&bpx_fmap, name_create(g[0].c_str()), BP_SCOPE_GLOBAL, e);
  }
}

// Each pair is a variable name of the program and the name to show for it.
void bpx_setup_vmap() {
  for (const auto& g : bpx_read_words(bpt_prefixed(".v"), 2)) {
    bp_namelist_t e = bp_new<bp_name_element>();
    e->name = name_create(g[1].c_str());
    bp_insert_decl(&bpx_vmap, name_create(g[0].c_str()), BP_SCOPE_GLOBAL, e);
  }
}

// A variable absent from the map is shown under its own name.
const char* bpx_var_name(Name var) {
  auto* e = static_cast<bp_namelist_t>(bp_lookup(bpx_vmap, var, BP_SCOPE_GLOBAL));
  return bpt_text(e ? e->name : var);
}

struct bpx_source {
  std::string fun, file;
};

bpx_source bpx_source_of(bp_fun_t f) {
  auto* e = static_cast<bpx_fun_entry*>(bp_lookup(bpx_fmap, f->funname, BP_SCOPE_GLOBAL));
  if (!e) return {bpt_text(f->funname), "??"};
  return {bpt_text(e->source), bpt_text(e->file)};
}

// ---- XML trace: activations -----------------------------------------------------------

struct Traj {
  // The activation's configurations run from first to last, both included. Once its callees are
  // cut out, prevconf and nextconf link just these.
  Path first = nullptr, last = nullptr;
  DdNode result = DD_NONE;  ///< entry values on pp/y' (after post*) with exit values, or none
  int nr = 0;
  Traj* next = nullptr;  ///< the caller while splitting
  bool queued = false;   ///< queued or written
};

struct bpx_run {
  int post = 1;
  // Owns the activations. The other members hold plain pointers into it, which stay valid as the
  // vector grows because each Traj is allocated separately.
  std::vector<std::unique_ptr<Traj>> all;
  std::unordered_map<Path, Traj*> callee_at;  // call site -> the activation it starts
  // Equal activations, the first in call order for each (result, first head,
  // last head).
  std::map<std::tuple<int, Name, Name, Name, Name>, Traj*> equal;
  // Filled and emptied at the front, so the activation queued latest is written next.
  std::deque<Traj*> worklist;
};

// The rule that made the step from c to n.
PDSTransition bpx_step_rule(Path c, Path n, int post) {
  // After pre* the rule hangs on the configuration the step leaves, after post* on the one it
  // reaches. A null result means the step has no known rule, which bpx_label_is accepts.
  if (!post) return c->l ? c->l->pt : nullptr;
  if (!n->l) return nullptr;
  PDSTransition pt = n->l->pt;
  // Every push onto one head shares the upper transition: the lower position
  // names the push taken.
  if (pt && pt->to_stack2 && n->next && n->next->l) return n->next->l->pt;
  return pt;
}

bool bpx_label_is(PDSTransition pt, const char* label) {
  return pt && pt->label && std::strcmp(pt->label, label) == 0;
}

// Joins entry and exit values in one BDD. The exit values are first moved to other variable
// copies, since otherwise a variable that changed during the call would make the conjunction
// empty. The caller owns the reference; bp_get_trace_xml gives it back at the end.
DdNode bpx_get_result(const Traj* tj, int post) {
  DdNode entry = bpt_top_values(tj->first, post);
  DdNode exit = bpt_top_values(tj->last, post);
  DdNode moved = dd_permute(mc_mgr, exit, post ? mc_perm1 : mc_perm6);
  DdNode result = dd_and(mc_mgr, entry, moved);
  dd_deref(mc_mgr, entry);
  dd_deref(mc_mgr, exit);
  dd_deref(mc_mgr, moved);
  return result;
}

Traj* bpx_new_traj(bpx_run& run, Path first, int nr, Traj* next) {
  run.all.push_back(std::make_unique<Traj>());
  Traj* t = run.all.back().get();
  t->first = first;
  t->nr = nr;
  t->next = next;
  return t;
}

// Cuts the activation `callee` out of its caller's run: its call site goes
// on at `after` (null at the end of the run).
void bpx_cut(bpx_run& run, Traj* callee, Path after) {
  // The call site must be read before prevconf is cleared, as that link is the only way from the
  // callee back to its caller.
  Path site = callee->first->prevconf;
  callee->first->prevconf = nullptr;
  if (callee->last) callee->last->nextconf = nullptr;
  site->nextconf = after;
  if (after) after->prevconf = site;
  run.callee_at[site] = callee;
}

// Splits the run into activations; returns the innermost open one.
Traj* bpx_split_open_trajectories(bpx_run& run, Path path, int post) {
  // After post* the path is given by its first configuration, after pre* by its last, so the
  // latter is walked back to the start.
  Path c = path;
  if (!post)
    while (c->prevconf) c = c->prevconf;
  Traj* cur = bpx_new_traj(run, c, 0, nullptr);
  int count = 0;
  // For m0, m1, f0, f1, m2 with a call at m1 and a return at f1, f0..f1 becomes activation 1 and
  // the caller's run is relinked to m0, m1, m2. The successor n is fetched before a cut changes
  // the links, so the walk goes on undisturbed.
  while (Path n = c->nextconf) {
    PDSTransition pt = bpx_step_rule(c, n, post);
    if (bpx_label_is(pt, "call")) {
      // Numbers follow call order from 1; 0 stays with the outermost run, which
      // bpx_output_xml_trace recognises by it. The current activation becomes the new one's
      // caller.
      cur = bpx_new_traj(run, n, ++count, cur);
    } else if (bpx_label_is(pt, "return") && cur->next) {
      // A return in the outermost run has no caller to go back to and is treated as an ordinary
      // step.
      cur->last = c;
      bpx_cut(run, cur, n);
      cur->result = bpx_get_result(cur, post);
      const auto key = std::make_tuple(cur->result.id, cur->first->state, cur->first->name,
                                       cur->last->state, cur->last->name);
      // Activations are entered as they return, so of two equal nested ones the inner is kept.
      // Comparing results by id relies on their staying referenced until all files are written.
      run.equal.emplace(key, cur);  // keeps the first of equals
      cur = cur->next;
    }
    c = n;
  }
  cur->last = c;
  // Activations still open when the path ends are cut from the innermost outwards. Each caller
  // ends at its call site, which has to be taken from prevconf before bpx_cut clears it. Their
  // result stays DD_NONE, the mark of an open activation.
  for (Traj* t = cur; t->next; t = t->next) {
    t->next->last = t->first->prevconf;
    bpx_cut(run, t, nullptr);
  }
  return cur;
}

// The number under which the call of activation `tj` is written, queueing
// the activation (or the first one equal to it) for writing.
int bpx_add_to_worklist(bpx_run& run, Traj* tj) {
  if (tj->result == DD_NONE) return tj->nr;  // open: written on its own
  const auto key = std::make_tuple(tj->result.id, tj->first->state, tj->first->name,
                                   tj->last->state, tj->last->name);
  // Equal activations share one file: all their call sites get the representative's number, and
  // the queued flag lets it into the worklist once.
  auto found = run.equal.find(key);
  Traj* rep = found == run.equal.end() ? tj : found->second;
  if (!rep->queued) {
    rep->queued = true;
    run.worklist.push_front(rep);
  }
  return rep->nr;
}

// Same choice of variables as the text trace, but with mapped names. Scope 0 in the record marks a
// global.
void bpx_print_bddvars(FILE* file, bp_ident_t blk, int offset) {
  for (bp_ident_t v = blk; v; v = v->next) {
    const char* name = bpt_text(v->varname);
    if (name[0] != '{') continue;
    const bool global = v->fun == 0;
    std::fprintf(file,
                 "  <env:pair>\n    <env:var name=\"%s\" scope=\"%s\" sortscope=\"%d\"/>\n"
                 "    <env:val value=\"%d\"/>\n  </env:pair>\n",
                 bpt_attr(bpx_var_name(v->varname)).c_str(), global ? "global" : "local",
                 global ? 0 : 1, bpt_value(offset + v->index));
  }
}

void bpx_print_state(FILE* file, Path p, int post) {
  std::fprintf(file, "<env:state xmlns:env=\"x-schema:envschema.xml\">\n");
  DdNode v = bpt_top_values(p, post);
  bp_print_state(file, v, bpx_print_bddvars, p->name, post);
  dd_deref(mc_mgr, v);
  std::fprintf(file, "</env:state>\n");
}

// The first statement carries entry="true", the others notentry="true"; the attribute's name
// changes, not its value.
void bpx_print_stmt_hdr(FILE* file, int index, const bpx_source& src, int line, bool entry) {
  std::fprintf(
      file, "<path:stmt index=\"%d\" file=\"%s\" proc=\"%s\" line=\"%d\" %sentry=\"true\">\n",
      index, bpt_attr(src.file).c_str(), bpt_attr(src.fun).c_str(), line, entry ? "" : "not");
}

// The source line a configuration stands for: its label "C_<n>", else 0.
int bpx_line(Path c) {
  // "C_42" gives 42. The result 0 also stands for "no line", and the trace writer skips such
  // configurations unless they are call sites.
  const char* label = bpt_label_text(c->name);
  if (!label || std::strncmp(label, "C_", 2) != 0) return 0;
  return std::atoi(label + 2);
}

bool bpx_hidden_callee(const char* name) {
  return std::strncmp(name, "SLIC", 4) == 0 || std::strncmp(name, "__init", 6) == 0 ||
         std::strcmp(name, "choose") == 0 || std::strcmp(name, "unk") == 0;
}

// With prefix "t" and target "main:ERR", activation 2 of f goes to "t.main:ERR.f.2.xml" and the
// outermost run to "t.main:ERR.xml". Writer and call references both build names here, so they
// agree.
std::string bpx_file_name(const char* fun, int nr) {
  // Appended piece by piece: GCC 12 warns falsely on chains of operator+.
  std::string name = bp_trace_fileprefix;
  name.append(".").append(bpt_path_part(bpt_text(bp_reach_target_label)));
  if (fun) name.append(".").append(bpt_path_part(fun)).append(".").append(std::to_string(nr));
  name.append(".xml");
  return name;
}

void bpx_output_xml_trace(bpx_run& run, Traj* tj) {
  const int post = run.post;
  bp_fun_t fun = bpt_owner(tj->first->name);
  const bpx_source src = bpx_source_of(fun);
  const std::string name = bpx_file_name(tj->nr ? bpt_text(fun->funname) : nullptr, tj->nr);
  FILE* file = bpt_open_write(name);
  std::fprintf(file,
               "<?xml version='1.0'?>\n<path:path name=\"%d\" "
               "xmlns:path=\"x-schema:pathschema.xml\"\nxmlns:env=\"x-schema:envschema.xml\">\n",
               tj->nr);
  int index = 0;
  // Statements are written backwards, from the last configuration to the first, so index 0 is the
  // point where the activation ends.
  for (Path c = tj->last; c; c = c->prevconf) {
    const int line = bpx_line(c);
    auto site = run.callee_at.find(c);
    if (site == run.callee_at.end()) {
      // Skipping leaves index alone, so the written statements are numbered without gaps.
      if (!line) continue;
      bpx_print_stmt_hdr(file, index, src, line, index == 0);
      bpx_print_state(file, c, post);
      std::fprintf(file, "<path:default code=\"--\">\n</path:default>\n</path:stmt>\n\n");
      index++;
      continue;
    }
    bp_fun_t callee = bpt_owner(site->second->first->name);
    // This comes before the test for hidden callees, so a hidden closed call gets no statement
    // here but its activation is still queued and written to its own file.
    const int nr = bpx_add_to_worklist(run, site->second);
    const char* own = bpt_text(callee->funname);
    if (bpx_hidden_callee(own)) continue;
    bpx_print_stmt_hdr(file, index, src, line, index == 0);
    bpx_print_state(file, c, post);
    // The src file name combines this callee's name with the representative's number. That fits
    // because equal activations begin at the same symbol and so belong to the same function.
    std::fprintf(
        file, "<path:call caller=\"%s\" callee=\"%s\" code=\"--\" src=\"%s\"/>\n</path:stmt>\n\n",
        bpt_attr(src.fun).c_str(), bpt_attr(bpx_source_of(callee).fun).c_str(),
        bpt_attr(bpx_file_name(own, nr)).c_str());
    index++;
  }
  std::fprintf(file, "</path:path>\n");
  std::fclose(file);
}

}  // namespace

// ---- masks and cubes --------------------------------------------------------------------

void bp_make_tracemasks(bp_fun_t fun) {
  // Collects BDD indices for the three masks used by bp_find_one. A variable missing from a mask
  // is missing from the chosen cube; repeated entries do no harm, since bpt_make_mask removes
  // them.
  std::vector<int> pe, se, is;
  for (bp_ident_t g = bp_globals; g; g = g->next) {
    if (!bpt_uses_global(fun, g->index)) continue;
    pe.push_back(bpt_index(ppvars, g->index));
    pe.push_back(bpt_index(qvars, g->index));
    se.push_back(bpt_index(pvars, g->index));
    se.push_back(bpt_index(qvars, g->index));
    is.push_back(bpt_index(pvars, g->index));
  }
  // The function's own result slots are needed only when the results move in several steps: with
  // bp_stepsize 4, from five results on.
  if (fun->num_returns > bp_stepsize)
    for (bp_ident_t r = fun->returns; r; r = r->next) pe.push_back(bpt_index(ppvars, r->index));
  const int used = bpt_used_count(fun);
  // Calls add the callee's result slots and parameter copies, since the caller's steps touch them.
  // A function without a call-graph node adds none.
  for (bp_funedge_t e = fun->funnode ? fun->funnode->edges : nullptr; e; e = e->next) {
    bp_fun_t callee = e->fn->fun;
    for (bp_ident_t r = callee->returns; r; r = r->next) pe.push_back(bpt_index(ppvars, r->index));
    for (bp_ident_t a = callee->parms; a; a = a->next) {
      if (callee->num_args > bp_stepsize) pe.push_back(bpt_index(ypvars, a->index));
      se.push_back(bpt_index(yvars, a->index));
      is.push_back(bpt_index(yvars, a->index));
    }
    // Handles globals that this function uses and the callee does not: bp_savedglobals gives the
    // local slot that stands for each. A callee using as many globals as the caller leaves nothing
    // to save; with 3 used here and 2 there, one slot is added.
    if (!mc_globals || !bp_savedglobals || bpt_used_count(callee) >= used) continue;
    for (bp_ident_t g = bp_globals; g; g = g->next) {
      if (!bpt_uses_global(fun, g->index) || bpt_uses_global(callee, g->index)) continue;
      const int s = bp_savedglobals[g->index];
      pe.push_back(bpt_index(ypvars, s));
      se.push_back(bpt_index(ypvars, s));
      se.push_back(bpt_index(yvars, s));
      is.push_back(bpt_index(yvars, s));
    }
  }
  // callbuf has one entry per local in the same order, so the two lists advance together. An entry
  // without a name has no buffer slot and is passed over.
  bp_ident_t cb = fun->callbuf;
  for (bp_ident_t v = fun->locals; v; v = v->next, cb = cb ? cb->next : nullptr) {
    pe.push_back(bpt_index(ypvars, v->index));
    se.push_back(bpt_index(ypvars, v->index));
    se.push_back(bpt_index(yvars, v->index));
    is.push_back(bpt_index(yvars, v->index));
    if (!cb || !cb->varname) continue;
    pe.push_back(bpt_index(ppvars, cb->index));
    se.push_back(bpt_index(pvars, cb->index));
    se.push_back(bpt_index(qvars, cb->index));
    is.push_back(bpt_index(pvars, cb->index));
  }
  for (bp_ident_t a = fun->parms; a; a = a->next) {
    pe.push_back(bpt_index(ypvars, a->index));
    pe.push_back(bpt_index(ypppvars, a->index));
    se.push_back(bpt_index(ypppvars, a->index));
  }
  fun->pe_mask = bpt_make_mask(pe);
  fun->se_mask = bpt_make_mask(se);
  fun->is_mask = bpt_make_mask(is);
}

// Picks one valuation from bdd over the variables of a single mask: useq 4 takes pe_mask, 5 takes
// se_mask, any other value is_mask. Masks not prepared by bp_trace_masks_init are made on first
// use. The caller owns the returned cube.
DdNode bp_find_one(DdNode bdd, int useq, Name local) {
  bp_fun_t fun = bpt_owner(local);
  if (!fun->pe_mask) bp_make_tracemasks(fun);
  const bp_mask_t mask = useq == 4 ? fun->pe_mask : useq == 5 ? fun->se_mask : fun->is_mask;
  // The walk below would end at once on the empty set and deliver an all-zero cube, a valuation
  // the set does not contain.
  if (bdd == emptyset) return dd_ref(emptyset);
  std::vector<unsigned char> values(static_cast<size_t>(mask->nv), 0);
  // Follows the 1-branch unless it is the zero constant, so the path ends in a member of the set.
  // Variables it skips are free and keep 0: for x1 and not x3 over the mask {x1, x2, x3} the
  // choice is 1, 0, 0. Variables outside the mask steer the walk but are dropped from the cube.
  for (DdNode f = bdd; !dd_is_const(f);) {
    const int i = dd_index(mc_mgr, f);
    DdNode one = dd_then(f);
    const bool take_one = !dd_is_zero(one);
    if (take_one && i < bdd_layout_nvars && mask->perm[i] >= 0)
      values[static_cast<size_t>(mask->perm[i])] = 1;
    f = take_one ? one : dd_else(f);
  }
  // From the highest index up, so each step adds one node on top.
  DdNode cube = dd_ref(fullset);
  for (int k = mask->nv; k-- > 0;) {
    const int v = mask->vars[k];
    DdNode lit = values[static_cast<size_t>(k)] ? dd_ithvar(mc_mgr, v) : dd_nithvar(mc_mgr, v);
    // Exactly one reference to the growing cube is held: the old cube and the literal are released
    // after each conjunction.
    DdNode next = dd_and(mc_mgr, cube, lit);
    dd_deref(mc_mgr, lit);
    dd_deref(mc_mgr, cube);
    cube = next;
  }
  return cube;
}

// Stores one valuation of bdd in bpt_values by layout position and has printfn show the globals,
// then the locals of the symbol's function. It takes no reference to bdd; callers release theirs
// afterwards.
void bp_print_state(FILE* file, DdNode bdd, bp_printvars_fn printfn, Name local, int useprimes) {
  bp_fun_t fun = bpt_owner(local);
  const size_t n = static_cast<size_t>(bdd_layout_nvars);
  // The table inverts bddvars: if bddvars[5] has BDD index 12, bpt_position[12] is 5.
  if (bpt_position.size() != n) {
    bpt_position.assign(n, -1);
    for (int pos = 0; pos < bdd_layout_nvars; pos++)
      bpt_position[static_cast<size_t>(dd_index(mc_mgr, bddvars[pos]))] = pos;
  }
  // A position the path does not pass shows 0, not a value of an earlier
  // state.
  bpt_values.assign(n, 0);
  // Prefers the 1-branch just as bp_find_one does.
  for (DdNode f = bdd; !dd_is_const(f);) {
    const int i = dd_index(mc_mgr, f);
    DdNode one = dd_then(f);
    const bool take_one = !dd_is_zero(one);
    if (i >= 0 && static_cast<size_t>(i) < n && bpt_position[static_cast<size_t>(i)] >= 0)
      bpt_values[static_cast<size_t>(bpt_position[static_cast<size_t>(i)])] = take_one ? 1 : 0;
    f = take_one ? one : dd_else(f);
  }
  // Three blocks of globals precede the locals in the layout. With global_vars 3 and local_vars 2,
  // globals are read from position 0, or 6 with useprimes, and locals from 9 or 11.
  printfn(file, bp_globals, useprimes ? 2 * global_vars : 0);
  printfn(file, fun->locals, 3 * global_vars + (useprimes ? local_vars : 0));
}

// ---- the writers ------------------------------------------------------------------------

void bp_get_trace_newton(Path path, int post) {
  const std::string name = bpt_prefixed(".p");
  FILE* file = bpt_open_write(name);
  // Output runs from the end of the path to its start. After post* the path is given by its first
  // configuration, so the end must be found first; after pre* it is already the end.
  Path c = path;
  if (post)
    while (c->nextconf) c = c->nextconf;
  for (; c; c = c->prevconf) bp_output_path_post(file, c, post);
  std::fclose(file);
}

void bp_get_trace_xml(Path path, int post) {
  bpx_fmap = nullptr;
  bpx_vmap = nullptr;
  // Both map files must exist: bpx_read_words ends the run if one cannot be opened.
  bpx_setup_fmap();
  bpx_setup_vmap();
  bpx_run run;
  run.post = post;
  Traj* open = bpx_split_open_trajectories(run, path, post);
  // Open activations are written directly, innermost first, because bpx_add_to_worklist does not
  // queue them. Writing them queues the closed activations they call.
  for (Traj* t = open; t; t = t->next) {
    t->queued = true;
    bpx_output_xml_trace(run, t);
  }
  // Writing an activation can queue further ones, so this runs until nothing is left; the queued
  // flag makes it end.
  while (!run.worklist.empty()) {
    Traj* t = run.worklist.front();
    run.worklist.pop_front();
    bpx_output_xml_trace(run, t);
  }
  // Released only now, because the worklist lookups compare result ids up to the last file.
  for (const auto& t : run.all) dd_deref(mc_mgr, t->result);
}

// ---- core's hooks -------------------------------------------------------------------------

void trace_bp_hook(PathElementStruct* path, int post) {
  if (mc_trace == 2)
    bp_get_trace_newton(path, post);
  else
    bp_get_trace_xml(path, post);
}

// Functions that main does not reach get no mask here.
void bp_trace_masks_init() {
  for (bp_fun_t f = bp_functions; f; f = f->next)
    if (bp_fun_reached(f)) bp_make_tracemasks(f);
}

// The group number is passed on as useq and so selects the mask.
DdNode bp_trace_find_one(DdNode bdd, int group, Name symbol) {
  return bp_find_one(bdd, group, symbol);
}
