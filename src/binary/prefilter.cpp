// binary/prefilter.cpp: the keyword and sequence scans of a procedure entry.
#include "binary/prefilter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "base/common.h"
#include "binary/imports.h"
#include "binary/program.h"
#include "core/mcheck.h"
#include "core/name.h"

namespace {

/// The constinit globals of prefilter.h, as they stand at start-up.
const common_start_values<mc_bound, mc_bound_max> prefilter_start;

typedef std::map<int, int>::const_iterator ProgramIterator;

/// What one scan from an entry needs again and again: the mnemonics it tests
/// for, the procedure entries for the ends of the ranges, and the edges
/// followed so far.
class Scan {
 public:
  explicit Scan(FollowedEdges& followed)
      : call_(name_create("call")),
        jmp_(name_create("jmp")),
        ret_(name_create("ret")),
        top_(name_create("TOP")),
        followed_(followed) {
    for (const char* const* text = asm_conditional_jumps; *text; text++) {
      conditional_.push_back(name_create(*text));
    }
  }

  Name ret() const { return ret_; }
  Name jmp() const { return jmp_; }
  Name top() const { return top_; }
  FollowedEdges& followed() { return followed_; }

  bool is_jump(Name inst) const {
    return inst == jmp_ ||
           std::find(conditional_.begin(), conditional_.end(), inst) != conditional_.end();
  }

  /// Whether `stmt` is a "call" through a constant operand; its value in
  /// `target`.
  bool constant_call(ASMStatement stmt, int* target) const {
    ASMEXP source = stmt->source.exp;
    if (stmt->inst != call_ || !source || source->type != CONS) return false;
    *target = source->base;
    return true;
  }

  /// The instructions of the range of `label`: from `label` up to the first
  /// procedure entry above it, or to the end of Program.
  void range(int label, ProgramIterator* begin, ProgramIterator* end) {
    // The entry list is copied once per scan, when the first range is asked.
    if (!indexed_) {
      for (AsmFunc node = asmfunclist; node; node = node->next) entries_.push_back(node->name);
      indexed_ = true;
    }
    const std::map<int, int>& entries = Program->entries();
    *begin = entries.lower_bound(label);
    const auto next = std::upper_bound(entries_.begin(), entries_.end(), label);
    *end = next == entries_.end() ? entries.end() : entries.lower_bound(*next);
  }

 private:
  Name call_;
  Name jmp_;
  Name ret_;
  Name top_;
  std::vector<Name> conditional_;
  std::vector<int> entries_;  ///< asmfunclist, ascending
  bool indexed_ = false;
  FollowedEdges& followed_;
};

/// `text` as a decimal number (an optional sign and digits, nothing else),
/// saturated at the int range; false for any other text.
bool decimal_text(const char* text, int* value) {
  const char* digits = text + (*text == '-' || *text == '+');
  if (*digits < '0' || *digits > '9') return false;
  char* end = nullptr;
  const long long read = strtoll(text, &end, 10);
  if (*end != '\0') return false;
  *value = read > INT_MAX ? INT_MAX : read < INT_MIN ? INT_MIN : static_cast<int>(read);
  return true;
}

/// Whether the pattern operand `pattern` matches the operand `exp` of an
/// instruction. A call through the non-negative constant `call_target` (-1
/// for none) also matches a source pattern that names the function imported
/// there; the name of a register matches a register destination.
bool operand_matches(const Scan& scan, Name pattern, ASMEXP exp, bool destination,
                     int call_target) {
  // findfuncName gives 0 for a target that is no import, and 0 is also the
  // pattern of "no operand": a bare pattern meets such a call.
  if (!destination && call_target >= 0 && findfuncName(call_target) == pattern) return true;
  if (pattern == 0) return exp == nullptr;
  if (!exp) return false;
  if (pattern == scan.top()) return true;
  int value = 0;
  if (decimal_text(name_globals_array[pattern], &value)) {
    return exp->type == CONS && exp->base == value;
  }
  return destination && exp->type == REG_ADDR && exp->base == pattern;
}

bool source_matches(const Scan& scan, ASMStatement pattern, ASMStatement stmt, int call_target) {
  return operand_matches(scan, pattern->source.name, stmt->source.exp, false, call_target);
}

/// Whether `pattern` matches `stmt`, mnemonic and both operands.
bool pattern_matches(const Scan& scan, ASMStatement pattern, ASMStatement stmt, int call_target) {
  return pattern->inst == stmt->inst && source_matches(scan, pattern, stmt, call_target) &&
         operand_matches(scan, pattern->destination.name, stmt->destination.exp, true, -1);
}

/// Whether the pattern operand is a name that a mismatch may still owe to an
/// import: neither "no operand" nor "any operand".
bool names_something(const Scan& scan, Name pattern) {
  return pattern != 0 && pattern != scan.top();
}

/// The jump target the scans follow: the smallest value of the source; false
/// when that is no address ("TOP"). A jump without an operand has none.
bool jump_target(ASMStatement stmt, int* target) {
  if (!stmt->source.exp) return false;
  const AsmValue smallest = *eval_expr(stmt->source.exp, stmt->asmstate, 1).begin();
  if (asm_value_is_handle(smallest)) return false;
  *target = static_cast<int>(smallest);
  return true;
}

bool edge_recorded(const FollowedEdges& followed, int site, int target) {
  const auto [first, last] = followed.equal_range(site);
  for (auto it = first; it != last; ++it)
    if (it->second == target) return true;
  return false;
}

// ---- keywords --------------------------------------------------------------------

int keywords(Scan& scan, int label, AsmKeywords words, int num);

/// A callee that is not walked returns at once: its "ret" patterns are met.
int keywords_returns(const Scan& scan, AsmKeywords words) {
  int flagged = 0;
  for (AsmKeywords node = words; node; node = node->next) {
    if (node->flag || node->statement->inst != scan.ret()) continue;
    node->flag = 1;
    flagged++;
  }
  return flagged;
}

int keywords(Scan& scan, int label, AsmKeywords words, int num) {
  if (!words) return mc_keywords_num;
  if (num <= 0) return keywords_returns(scan, words);
  const int threshold = mc_keywords_num;
  int count = 0;
  if (!Program) return count;
  ProgramIterator it;
  ProgramIterator end;
  scan.range(label, &it, &end);
  for (; it != end; ++it) {
    const int site = it->first;
    ASMStatement stmt = Program->statement(it->second);
    int target = -1;
    const bool call = scan.constant_call(stmt, &target) && target >= 0;
    for (AsmKeywords node = words; node; node = node->next) {
      if (node->flag) continue;
      ASMStatement pattern = node->statement;
      if (pattern->inst == stmt->inst) {
        if (pattern_matches(scan, pattern, stmt, call ? target : -1)) {
          node->flag = 1;
          count++;
        } else if (call && names_something(scan, pattern->source.name) &&
                   !source_matches(scan, pattern, stmt, target)) {
          // A source that named the import at the target would have matched.
          count += Program->contains(target) ? keywords(scan, target, words, num - 1)
                                             : keywords(scan, label, words, 0);
        } else {
          continue;
        }
      } else if (call) {
        if (pattern->source.name == findfuncName(target)) {
          count += keywords(scan, label, words, 0);
        } else if (Program->contains(target)) {
          count += keywords(scan, target, words, num - 1);
        } else {
          count += keywords(scan, label, words, 0);
        }
      } else {
        continue;
      }
      if (count >= threshold) return threshold;
    }
    if (!scan.is_jump(stmt->inst)) continue;
    int jump = 0;
    // A target that is no address is passed over, seen before or not.
    if (!jump_target(stmt, &jump)) continue;
    if (edge_recorded(scan.followed(), site, jump)) continue;
    scan.followed().emplace(site, jump);
    if (!Program->contains(jump)) continue;
    count += keywords(scan, jump, words, num);
    if (count >= threshold) return threshold;
    if (stmt->inst == scan.jmp()) return count;
  }
  return count;
}

// ---- sequence --------------------------------------------------------------------

AsmSequence sequence(Scan& scan, int label, AsmSequence seq, int num) {
  if (!seq) return nullptr;
  mc_bound++;
  if (num <= 0) return seq->statement->inst == scan.ret() ? seq->next : seq;
  if (!Program) return seq;
  ProgramIterator it;
  ProgramIterator end;
  scan.range(label, &it, &end);
  if (mc_bound >= mc_bound_max) return seq;
  FollowedEdges& followed = scan.followed();
  AsmSequence rest = seq;
  // A call from `site` to `target`: an immediate return when `returns` (the
  // "ret" effect), else, once per edge, the callee one level deeper.
  auto follow_call = [&](int site, int target, bool returns) {
    if (returns) {
      rest = sequence(scan, label, rest, 0);
    } else if (!is_proceeded_label(&followed, site, target)) {
      followed.emplace(site, target);
      rest = sequence(scan, target, rest, num - 1);
    }
  };
  for (; it != end; ++it) {
    const int site = it->first;
    ASMStatement stmt = Program->statement(it->second);
    ASMStatement pattern = rest->statement;
    int target = -1;
    const bool constant_call = scan.constant_call(stmt, &target);
    const int import_target = constant_call && target >= 0 ? target : -1;
    if (pattern->inst == stmt->inst) {
      if (pattern_matches(scan, pattern, stmt, import_target)) {
        rest = rest->next;
        if (!rest) return nullptr;
      } else if (constant_call && names_something(scan, pattern->source.name) &&
                 !source_matches(scan, pattern, stmt, import_target)) {
        if (target < 0) continue;
        // A source that named the import at the target would have matched.
        follow_call(site, target, !Program->contains(target));
        if (!rest) return nullptr;
        continue;
      }
    } else if (import_target >= 0) {
      follow_call(site, target,
                  pattern->source.name == findfuncName(target) || !Program->contains(target));
      if (!rest) return nullptr;
      continue;
    }
    if (!scan.is_jump(stmt->inst)) continue;
    int jump = 0;
    // A target that is no address is passed over, seen before or not.
    if (!jump_target(stmt, &jump)) continue;
    if (is_proceeded_label(&followed, site, jump)) continue;
    followed.emplace(site, jump);
    if (!Program->contains(jump)) continue;
    if (stmt->inst == scan.jmp()) return sequence(scan, jump, rest, num);
    rest = sequence(scan, jump, rest, num);
    if (!rest) return nullptr;
  }
  return rest;
}

}  // namespace

void prefilter_reset() { prefilter_start.restore(); }

int checking_keywords(int label, AsmKeywords words, int num, FollowedEdges& record_label) {
  Scan scan(record_label);
  return keywords(scan, label, words, num);
}

AsmSequence checking_sequence(int label, AsmSequence seq, int num, FollowedEdges& record_label) {
  Scan scan(record_label);
  return sequence(scan, label, seq, num);
}

int is_proceeded_label(const FollowedEdges* map, int key, int value) {
  (void)value;
  return map && !map->empty() && map->count(key) != 0 ? 1 : 0;
}

bool prefilter_entry(int entry, FollowedEdges& record_label) {
  bool passes = true;
  if (mc_strategy == 1) {
    passes = checking_keywords(entry, mc_keywords, mc_depth, record_label) >= mc_keywords_num;
    reset_wordsSequence_flag(mc_keywords);
  } else if (mc_strategy == 2) {
    passes = checking_sequence(entry, mc_sequence, mc_depth, record_label) == nullptr;
    mc_bound = 0;
  }
  record_label.clear();
  return passes;
}
