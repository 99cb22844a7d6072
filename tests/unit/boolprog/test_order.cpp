// The dependency order of a boolean program's BDD variables, checked for its
// shape on every program of the end-to-end fixtures and on generated ones:
// the flag first, then every slot exactly once with its copies side by side,
// and under mod/ref each global followed by its saved copy.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bp_fixture.h"
#include "boolprog/bporder.h"
#include "core/bddvars.h"
#include "core/mcheck.h"
#include "core/variables.h"

namespace {

struct Mode {
  const char* name;
  int poststar;
  bool modref;  ///< -o: live variables and mod/ref
};

const Mode kModes[] = {
    {"post*", 1, false},
    {"pre*", 0, false},
    {"post* -o", 1, true},
    {"pre* -o", 0, true},
};

/// Sets the options -b gives (and -pB, -o as the mode says) for a
/// reachability run.
void set_options(const Mode& mode) {
  mc_stats = 0;
  mc_bp = 1;
  mc_sepvar = 2;
  mc_reorderproc = bp_reorder_dep;
  mc_reach = 1;  // rules go in as they are, not as a product with a claim
  mc_poststar = mode.poststar;
  if (mode.modref) {
    mc_elimdead = 2;
    mc_globals = 1;
  }
}

int pos_of(const DdNode* copy) { return static_cast<int>(copy - bddvars); }

/// What is wrong with mc_shuffle after the translation, or "" when nothing is.
std::string order_fault() {
  const int g = global_vars, l = local_vars, n = bdd_layout_nvars;
  const int k = bdd_layout_locals;
  if (n != 3 * g + k * l + 1) return "the layout has " + std::to_string(n) + " positions";
  if (mc_shuffle[0] != pos_of(bvars)) return "the flag is not on top";
  std::vector<int> global_at(static_cast<size_t>(n), -1), local_at(static_cast<size_t>(n), -1);
  std::vector<int> runs;  // slot per run: global i as i, local s as g + s
  std::vector<bool> seen(static_cast<size_t>(g + l), false);
  for (int at = 1; at < n;) {
    const int pos = mc_shuffle[at];
    std::vector<int> want;
    int slot;
    if (pos >= pos_of(ppvars) && pos < pos_of(ppvars) + g) {
      const int i = pos - pos_of(ppvars);
      want = {pos_of(ppvars) + i, pos_of(pvars) + i, pos_of(qvars) + i};
      slot = i;
    } else if (pos >= pos_of(yppvars) && pos < pos_of(yppvars) + l) {
      const int s = pos - pos_of(yppvars);
      want = {pos_of(yppvars) + s, pos_of(ypvars) + s, pos_of(yvars) + s};
      if (k == 4) want.push_back(pos_of(ypppvars) + s);
      slot = g + s;
    } else {
      return "entry " + std::to_string(at) + " starts no slot (position " + std::to_string(pos) +
             ")";
    }
    if (at + static_cast<int>(want.size()) > n) return "the last slot is cut short";
    for (size_t c = 0; c < want.size(); c++) {
      if (mc_shuffle[at + static_cast<int>(c)] != want[c])
        return "the copies of slot " + std::to_string(slot) + " are not side by side";
    }
    if (seen[static_cast<size_t>(slot)]) return "slot " + std::to_string(slot) + " twice";
    seen[static_cast<size_t>(slot)] = true;
    runs.push_back(slot);
    at += static_cast<int>(want.size());
  }
  if (mc_globals && bp_savedglobals) {
    for (bp_ident_t v = bp_globals; v; v = v->next) {
      for (size_t r = 0; r < runs.size(); r++) {
        if (runs[r] != v->index) continue;
        const int saved = g + bp_savedglobals[v->index];
        if (r + 1 >= runs.size() || runs[r + 1] != saved)
          return std::string("the saved copy of ") + name_globals_array[v->varname] +
                 " does not follow it";
      }
    }
  }
  return "";
}

/// Reads and translates `path` in this (forked) process and ends it: 0 when
/// the order has its shape, 3 when not; the reader's and the translation's
/// fatal errors end it with 1.
[[noreturn]] void translate_and_check(const std::string& path, const Mode& mode) {
  testutil::reset_bp_state();
  set_options(mode);
  bp_read(path.c_str());
  bp_create_pds();
  const std::string fault = order_fault();
  if (!fault.empty()) {
    fprintf(stderr, "%s\n", fault.c_str());
    fflush(stderr);
    _exit(3);
  }
  _exit(0);
}

std::vector<std::string> fixture_programs() {
  const std::filesystem::path root =
      std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "e2e" / "boolprog";
  std::vector<std::string> files;
  if (!std::filesystem::is_directory(root)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file() && e.path().extension() == ".bp") files.push_back(e.path().string());
  }
  return files;
}

class BpOrderTest : public testing::Test {
 protected:
  void SetUp() override { testutil::reset_bp_state(); }
  void TearDown() override { testutil::reset_bp_state(); }

  testutil::ScratchDir dir_;
};

// A program that does not translate stops before or inside the translation
// with its own message; the order itself must never miss a position.
TEST_F(BpOrderTest, EveryFixtureProgramGetsAWholeOrder) {
  const std::vector<std::string> files = fixture_programs();
  ASSERT_GE(files.size(), 20u) << "the fixtures of tests/e2e/boolprog were not found";
  const auto translated_or_refused = [](int status) {
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
  };
  for (const std::string& file : files) {
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(file + " under " + mode.name);
      EXPECT_EXIT(translate_and_check(file, mode), translated_or_refused,
                  testing::Not(testing::HasSubstr("didn't catch all")));
    }
  }
}

// The fixtures of the order and rule topics all translate.
TEST_F(BpOrderTest, TheOrderAndRuleFixturesTranslate) {
  int checked = 0;
  for (const std::string& file : fixture_programs()) {
    const std::string topic = std::filesystem::path(file).parent_path().filename().string();
    if (topic != "order" && topic != "rules") continue;
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(file + " under " + mode.name);
      EXPECT_EXIT(translate_and_check(file, mode), testing::ExitedWithCode(0), "^$");
      checked++;
    }
  }
  EXPECT_GT(checked, 0);
}

/// `layers` layers of two globals over a bottom pair; each layer reads both
/// globals of the layer below, so the weights double per layer.
std::string diamond(int layers) {
  std::string decl_a = "decl a0", decl_b = "decl b0", body;
  for (int i = 1; i <= layers; i++) {
    const std::string n = std::to_string(i), m = std::to_string(i - 1);
    decl_a += ", a" + n;
    decl_b += ", b" + n;
    body += "  a" + n + ", b" + n + " := a" + m + " & b" + m + ", a" + m + " | b" + m + ";\n";
  }
  return decl_a + ";\n" + decl_b + ";\nvoid main() begin\n" + body + "end\n";
}

struct Generated {
  const char* name;
  std::string text;
};

// Shapes the fixtures have few of: weights past the range of an int, cycles
// through several functions, locals of many functions sharing slots, a
// callee reached only through recursion, saved globals of callees that use
// none of the caller's globals.
TEST_F(BpOrderTest, GeneratedProgramsGetAWholeOrder) {
  const Generated programs[] = {
      {"diamond", diamond(40)},
      {"cycle",
       "decl g, h, k;\n"
       "bool f(a) begin decl t; t := a & g; g := h; h := k; k := t; return t; end\n"
       "void main() begin decl x, y; x := f(y); y := f(x); end\n"},
      {"recursion",
       "decl g;\n"
       "bool<2> r(a, b) begin decl c; if (a) then c, g := r(b, g); fi return c, b; end\n"
       "void main() begin decl x, y; x, y := r(g, *); end\n"},
      {"wide",
       "decl g, h;\n"
       "bool<6> f(a, b, c, d, e) begin return a, b, c, d, e, g; end\n"
       "void n() begin skip; end\n"
       "void main() begin decl u, v; u, v := f(g, h, u, v, T); n(); end\n"},
  };
  for (const Generated& p : programs) {
    const std::string path = dir_.path() + "/" + p.name + ".bp";
    testutil::write_file(path, p.text);
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(std::string(p.name) + " under " + mode.name);
      EXPECT_EXIT(translate_and_check(path, mode), testing::ExitedWithCode(0), "^$");
    }
  }
}

}  // namespace
