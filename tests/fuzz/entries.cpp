// tests/fuzz/entries.cpp: the entries' table, run directories and the run.
#include "entries.h"

#include <pthread.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "base/common.h"
#include "boolprog/bpstruc.h"
#include "cli/driver.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "ltpl/ltpl.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

// Two entries share the suffix .pds; this test and its negation below send each sample to exactly
// one of them.
bool rules_form(const std::string& t) { return t.find("Rules:") != std::string::npos; }
bool declarations_form(const std::string& t) { return !rules_form(t); }
bool any(const std::string&) { return true; }

// Some words are whole constructs, such as "b [0]", which splitting the seeds into tokens would
// yield only in pieces.
const std::vector<std::string> kModelWords = {
    "global", "local", "bool", "int", "define", "Rules:", "Propositions:", "-->", "->", "<",
    ">", "(", ")", "#", "'", "==", "<=>", "!", "&", "&&", "|", "||", "^", "=", "<", ">=", "+",
    "-", "*", "/", "%", "[", "]", "A", "E", "_", ";", "//", "{", "}", "\n", "0", "1", "2", "31",
    "32", "64", "255", "65535", "4294967296", "-1", "x'", "b [0]", "\"lbl\"", "sharp"};
// The two comment marks are separate words, so a mutation can open a comment without closing it,
// or the reverse.
const std::vector<std::string> kClaimWords = {
    "never", "{", "}", "if", "fi", "do", "od", "::", "->", "goto", "skip", "(1)", "(0)", "!",
    "&&", "||", "(", ")", ":", ";", "accept_", "T0_init", "accept_all", "\n", "/*", "*/",
    "true", "false", "p", "q", "ok", "g", "x"};
// "%s" and "%n" are printf conversions: they would show up if the formula's text were ever used as
// a format string.
const std::vector<std::string> kLtlWords = {
    "[]", "<>", "X", "U", "V", "R", "!", "&&", "||", "->", "<->", "(", ")", "true", "false",
    "p", "q", "t", "error", "main", "f", "\"", " ", "/\\", "\\/", "%s", "%n"};
const std::vector<std::string> kPropWords = {
    "\"", "x", "b", "[", "]", "A", "E", ".", "i", "(", ")", ",", "<", "<=", "=", "==", "!=",
    ">", ">=", "+", "-", "*", "/", "%", "&", "|", "^", "!", "N", "0", "1", "2", "65536",
    "4294967297", "[]", "<>", "&&", "||", " "};
const std::vector<std::string> kCtlWords = {
    "[", "]", "strategy", "keywords", "sequence", "formula", ";", ",", "(", ")", "'", "*",
    "!", "&&", "||", "->", "<->", "EX", "AX", "EF", "AF", "EG", "AG", "E", "A", "U", "W",
    "Eo", "Ao", "Es", "As", "true", "FALSE", "#", "#a.b#", "//", "/*", "*/", "\n", " ", "p",
    "q(x)", "r(x,'c,*)", "ZERO", "x", "\"%s\"", "push(eax)", "call(ExitProcess)"};
/// The first word of a command line that runs the LTPL formula reader
/// (build_ltpl_formula) on the file named by the second word, with the flags
/// of the option in the third word, instead of the program.
constexpr const char* kReadLtpl = "--read-ltpl";

// The words between # marks bring in a whole stack expression at once, such as #a.(|)*# with its
// dot, group and star.
const std::vector<std::string> kLtplWords = {
    "[", "]", "strategy", "keywords", "sequence", "formula", ";", ",", "(", ")", "'", "*",
    "!", "&&", "||", "->", "<->", "X", "F", "G", "U", "R", "E", "A", "Eo", "Ao", "Es", "As",
    "EX", "W", "true", "FALSE", "#", "#a.b#", "#a.(|)*#", "#x+b#", "//", "/*", "*/", "\n", " ",
    "p", "q(x)", "r(x,'c,*)", "ZERO", "x", "\"%s\"", "push(eax)", "call(ExitProcess)"};
const std::vector<std::string> kAbpdsWords = {
    "(", ")", "<", ">", ",", ";", "[", "]", "&", "-->", "accepting", "ACCEPTING", "true", "TRUE",
    "True", "#", "%", "{", "}", "\n", " ", "p", "q", "a", "b", "sharp", "AFAFinalState", "1"};
const std::vector<std::string> kBpWords = {
    "decl", "DECL", "Decl", "void", "bool", "bool<2>", "<", ">", "begin", "end", "END_FUNCTION",
    "enforce", "if", "then", "elsif", "else", "fi", "while", "do", "od", "return", "skip",
    "goto", "assert", "assume", "constrain", "print", "schoose", "dead", ":=", "=", "!=", "=>",
    "&", "&&", "|", "||", "!", "~", "^", "*", "?", "'", "(", ")", "[", "]", ",", ";", ":",
    "//", "\r", "\n", " ", "T", "F", "0", "1", "2", "128", "x", "g", "main", "f", "L",
    "{a.b}", "c$$x"};
const std::vector<std::string> kReachWords = {":", "q", "p", "error", "main", "f", "#",
                                              "sharp", "__s__", "::", " "};
// These words pass through split_words, so the quotes in "'[] <> q'" keep the formula together as
// one argument.
const std::vector<std::string> kOptionWords = {
    "-s0", "-s1", "-s3", "-r", "-r1", "-r2", "-r3", "-pB", "-pF", "-pD", "-pE", "-pBE", "-f",
    "-t", "-tP", "-tN", "-tX", "-tS", "-cO", "-cE", "-cX", "-cS", "-cT", "-cN", "-q0", "-q1",
    "-q2", "-a", "-aa", "-DN=1", "-D", "-m0", "-m1", "-m2", "-v1", "-e1", "-o1", "-o2", "-b",
    "-l0", "-l1", "-l2", "-l9", "-I1", "-n", "-A", "-g", "--depth2", "model.pds", "vars.pds",
    "g.pds", "claim.ba", "q:error", "p:f", "'[] \"ok\"'", "'[] <> q'", "\"[]\\\"x<2\\\"\""};

}  // namespace

// The table is built on the first call and lives until the program ends, so the pointers
// find_entry returns can be kept, as the fuzz loop does in its EntryState.
const std::vector<Entry>& entries() {
  static const std::vector<Entry> table = {
      {"model-decl", "in.pds", ".pds", declarations_form,
       {{"-s0", "-r", "@", "q:error"},
        {"-s0", "-pB", "-r", "@", "q:error"},
        {"-s0", "-f", "@", "claim.ba"},
        {"-s0", "-pB", "-f", "@", "claim.ba"},
        {"-s0", "-r", "@", "p:a"}},
       kModelWords},
      {"model-rules", "in.pds", ".pds", rules_form,
       {{"-s0", "-r", "@", "q:b"},
        {"-s0", "-pB", "-r", "@", "q:b"},
        {"-s0", "-f", "@", "claim.ba"},
        {"-s0", "-pB", "-f", "@", "claim.ba"},
        {"-s0", "-r", "@", "csq:f"}},
       kModelWords},
      {"claim", "in.ba", ".ba", any,
       {{"-s0", "-f", "model.pds", "@"},
        {"-s0", "-pB", "-f", "model.pds", "@"},
        {"-s0", "-f", "g.pds", "@"},
        {"-s0", "-pB", "-f", "g.pds", "@"}},
       kClaimWords},
      {"ctl", "in.ctl", ".ctl", any,
       // A model of few stack symbols: a quantifier over them is a
       // conjunction whose partial matches grow exponentially with its width.
       {{"-s0", "-l1", "ctl.pds", "@"},
        {"-s0", "-I1", "-l1", "ctl.pds", "@"},
        {"-s0", "-I2", "-l1", "ctl.pds", "@"},
        {"-s0", "-l6", "ctl.pds", "@"}},
       kCtlWords},
      {"abpds", "in.abpds", ".abpds", any,
       {{"-s0", "-l2", "@"}, {"-s0", "-d", "-l2", "@"}, {"-s0", "-g", "-l2", "@"}},
       kAbpdsWords},
      // The reader alone, without the translation.
      {"bp", "in.bp", ".bp", any, {{kReadBp, "@"}}, kBpWords},
      // The reader alone, with the flags of -l4, of a strategy (-I1, -I2) and
      // of the binary mode (-l5).
      {"ltpl", "in.ltpl", ".ltpl", any,
       {{kReadLtpl, "@", "-l4"}, {kReadLtpl, "@", "-I1"}, {kReadLtpl, "@", "-I2"},
        {kReadLtpl, "@", "-l5"}},
       kLtplWords},
      {"ltl", nullptr, "", nullptr,
       {{"-s0", "model.pds", "@"}, {"-s0", "-pB", "model.pds", "@"}},
       kLtlWords},
      {"prop", nullptr, "", nullptr,
       {{"-s0", "vars.pds", "@"}, {"-s0", "-pB", "vars.pds", "@"}, {"-s0", "-DN=1", "vars.pds", "@"}},
       kPropWords},
      {"reach", nullptr, "", nullptr,
       {{"-s0", "-r", "model.pds", "@"}, {"-s0", "-pB", "-r", "model.pds", "@"}},
       kReachWords},
      {"options", nullptr, "", nullptr, {}, kOptionWords},
  };
  return table;
}

const Entry* find_entry(const std::string& name) {
  for (const Entry& e : entries())
    if (name == e.name) return &e;
  // Null tells the caller that the name is unknown; the loop's option reader relies on it to
  // refuse a wrong --entry.
  return nullptr;
}

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word.empty(), so that an empty pair of quotes still yields an empty argument.
  bool in_word = false;
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // Between single quotes a backslash is an ordinary character; nothing but the closing quote is
    // special.
    if (quote == '\'') {
      if (c == '\'') quote = 0; else word += c;
    } else if (quote == '"') {
      // Between double quotes a backslash escapes only a quote or another backslash: "[]\"x<2\""
      // gives the single word []"x<2". Before other characters the backslash stays in the word.
      if (c == '"') quote = 0;
      else if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
        word += line[++i];
      else word += c;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // Runs of blanks make no empty words, because in_word is false again after the first blank.
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      in_word = true;
      // A quote opens inside a word without ending it, so a' 'b is the one word "a b". A backslash
      // at the very end of the line has nothing to escape and is kept.
      if (c == '\'' || c == '"') quote = c;
      else if (c == '\\' && i + 1 < line.size()) word += line[++i];
      else word += c;
    }
  }
  // The last word has no blank after it; an unclosed quote also ends here, with what it has
  // gathered.
  if (in_word) words.push_back(word);
  return words;
}

std::vector<std::string> arguments(const Entry& e, const std::string& input, unsigned variant) {
  // An argument ends at a NUL byte, as it would on a command line.
  std::string text = input.substr(0, input.find('\0'));
  // The line -s0 model.pds '[] <> q' becomes three arguments here.
  if (e.variants.empty()) return split_words(text);
  // Works on a copy, as the table is shared by all runs. The ctl entry has four variants, so
  // variant 6 picks index 2, the one with -I2.
  std::vector<std::string> args = e.variants[variant % e.variants.size()];
  // Only an argument that is exactly "@" is replaced. For a file entry the name goes in, and
  // prepare_dir writes the input to that file in full, NUL bytes included.
  for (std::string& a : args)
    if (a == "@") a = e.file ? e.file : text;
  return args;
}

bool prepare_dir(const std::string& dir, const std::string& fixtures, const Entry& e,
                 const std::string& input) {
  // One error code runs through the three steps, each of which is skipped once an earlier one has
  // failed. A directory that does not exist yet is no error for remove_all.
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!ec) fs::create_directories(dir, ec);
  if (!ec && !fixtures.empty())
    fs::copy(fixtures, dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    std::cerr << "fuzz: cannot prepare " << dir << ": " << ec.message() << "\n";
    return false;
  }
  // Written after the fixtures, so that the input takes the place of a fixture with the same name.
  if (e.file) {
    std::ofstream out(dir + "/" + e.file, std::ios::binary);
    out << input;
    if (!out) {
      std::cerr << "fuzz: cannot write " << dir << "/" << e.file << "\n";
      return false;
    }
  }
  return true;
}

namespace {

// What run_thread gets through its single pointer argument: the argument vector with its closing
// null, and the place for the status.
struct Run {
  std::vector<char*> argv;
  int status = 0;
};

void* run_thread(void* arg) {
  Run* run = static_cast<Run*>(arg);
  // argv also holds the program name and the closing null, so a size of 4 means two words: kReadBp
  // and the file.
  if (run->argv.size() == 4 && std::string(run->argv[1]) == kReadBp) {
    // Set up as mc_main would before a reader runs.
    common_resource_init();
    name_global_empty();
    bp_read(run->argv[2]);
    run->status = 0;
    return nullptr;
  }
  if (run->argv.size() == 5 && std::string(run->argv[1]) == kReadLtpl) {
    // The flags the driver would set for the option, then the reader.
    const std::string option = run->argv[3];
    // Of the options in the table, -l4 needs no flag beyond this one. The flags are process-wide
    // and are not reset here; the loop gives each input a process of its own.
    mc_LTPL = 1;
    if (option == "-I1") mc_strategy = 1;
    if (option == "-I2") mc_strategy = 2;
    if (option == "-l5") mc_check_binary = 1;
    common_resource_init();
    name_global_empty();
    build_ltpl_formula(run->argv[2]);
    run->status = 0;
    return nullptr;
  }
  // The closing null is not counted in argc.
  run->status = mc_main(static_cast<int>(run->argv.size()) - 1, run->argv.data());
  return nullptr;
}

}  // namespace

int run_program(const std::vector<std::string>& args) {
  // Static and not const: argv needs writable characters that are still there after this call.
  static std::string name = "stacksat";
  std::vector<std::string> owned = args;  // mc_main may keep pointers into argv
  Run run;
  run.argv.push_back(name.data());
  for (std::string& a : owned) run.argv.push_back(a.data());
  run.argv.push_back(nullptr);
  // The readers and BuDDy recurse deeply, as in main: a large reserved stack.
  pthread_attr_t attr;
  pthread_t thread;
  bool started = false;
  if (pthread_attr_init(&attr) == 0) {
    // Tries 1 GiB first and halves down to 16 MiB, seven sizes at most, until both the size is
    // accepted and the thread starts.
    for (size_t bytes = size_t{1} << 30; !started && bytes >= (size_t{16} << 20); bytes /= 2)
      started = pthread_attr_setstacksize(&attr, bytes) == 0 &&
                pthread_create(&thread, &attr, run_thread, &run) == 0;
    // A thread that has started no longer needs the attributes it was created with.
    pthread_attr_destroy(&attr);
  }
  if (!started) {
    // No size worked: the run goes ahead on the caller's own stack, with whatever depth that
    // allows.
    run_thread(&run);
  } else {
    // The thread writes run.status and uses run and owned, which are local here, so it has to end
    // first.
    pthread_join(thread, nullptr);
  }
  // owned outlives the run: the run ends before this returns.
  return run.status;
}

}  // namespace fuzz
