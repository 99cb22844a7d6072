// tests/fuzz/loop.cpp: the mutation loop. Mutates the seeds of each entry
// (bytes, lines, tokens, splices), runs every input in a forked child in a
// fresh directory with a timeout, sorts the ends and saves the findings.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "entries.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Set by SIGINT or SIGTERM: no new inputs, the running ones are killed and
// the figures printed as at a normal end.
volatile sig_atomic_t stop_requested = 0;
// Sets the flag and nothing more, since little else may be done in a signal handler; the main loop
// acts on it at its next pass.
void request_stop(int) { stop_requested = 1; }

// The settings of one session, filled by parse and not changed after it.
struct Options {
  std::vector<std::string> entries;
  std::vector<std::string> sample_roots;
  std::string own_seeds;
  std::string fixtures;
  std::string findings = "fuzz-findings";
  std::string work;
  std::string program;  // empty: run in the forked child itself
  long runs = 1000;     // per entry; 0: until the time is up
  double seconds = 0;   // 0: no limit
  int jobs = 1;
  double timeout = 10;
  size_t max_size = 4096;
  unsigned long long max_number = ~0ull;  // no cap
  unsigned long long rng = 1;
};

// The order matters: is_finding and the totals in main take everything from kOddExit on as a
// finding. kEnds is the number of kinds and sizes the arrays, and kEndNames must list its names in
// the same order.
enum End { kVerdict, kFatal, kScanner, kOddExit, kCrash, kSanitizer, kTimeout, kEnds };
const char* const kEndNames[kEnds] = {"verdict", "fatal",  "scanner", "odd-exit",
                                      "crash",   "sanitizer", "timeout"};
bool is_finding(int end) { return end >= kOddExit; }

// Everything kept for one entry across its runs. started counts forked inputs and is held against
// --runs; done counts those that were classified, so the two differ while children are running.
// saved holds the hashes of inputs already written out.
struct EntryState {
  const fuzz::Entry* entry;
  std::vector<std::string> seeds;
  std::vector<std::string> dictionary;
  std::vector<std::string> accepted;  // inputs that reached a verdict: deeper seeds
  std::mt19937_64 rng;
  long started = 0;
  long done = 0;
  long ends[kEnds] = {};
  std::set<std::string> saved;
};

// One place for a running child. A pid of 0 marks it free; dir stays the same for the slot's whole
// life and is emptied by prepare_dir before each run.
struct Slot {
  pid_t pid = 0;
  Clock::time_point start;
  EntryState* state = nullptr;
  std::string input;
  std::vector<std::string> args;
  std::string dir;
};

[[noreturn]] void usage(const char* why) {
  std::cerr << "fuzz-loop: " << why << "\n"
            << "usage: stacksat-fuzz-loop --fixtures DIR [--entry NAME|all]... [--samples DIR]...\n"
               "       [--seeds DIR] [--runs N] [--seconds S] [--jobs J] [--timeout S]\n"
               "       [--max-size BYTES] [--max-number N] [--rng N] [--findings DIR] [--work DIR] [--program PATH]\n";
  exit(64);
}

// Reads at most cap bytes. A file that cannot be opened gives an empty string, because gcount is
// then 0.
std::string read_file(const fs::path& p, size_t cap) {
  std::ifstream in(p, std::ios::binary);
  std::string s;
  s.resize(cap);
  in.read(s.data(), static_cast<std::streamsize>(cap));
  s.resize(static_cast<size_t>(in.gcount()));
  return s;
}

// A name for an input that depends only on its bytes. The product wraps modulo 2^64, which is
// defined for unsigned numbers.
std::string hex_hash(const std::string& s) {
  unsigned long long h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  // Sixteen hex digits, padded with zeros, and the terminator.
  char buf[17];
  snprintf(buf, sizeof buf, "%016llx", h);
  return buf;
}

// The quote and the dot count as word characters, so x' and a.b are single tokens. The cast is
// needed because isalnum is undefined for negative char values.
bool word_char(char c) {
  return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '\'' || c == '.';
}

// Token boundaries: runs of word characters, runs of blanks, single others.
std::vector<std::pair<size_t, size_t>> tokens(const std::string& s) {
  // Pairs of offset and length that cover the text without gaps: "ab (1" gives (0,2), (2,1), (3,1)
  // and (4,1). Callers may therefore draw a run of blanks as well as a word.
  std::vector<std::pair<size_t, size_t>> t;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i + 1;
    if (word_char(s[i])) {
      while (j < s.size() && word_char(s[j])) ++j;
    } else if (isspace(static_cast<unsigned char>(s[i]))) {
      while (j < s.size() && isspace(static_cast<unsigned char>(s[j]))) ++j;
    }
    t.emplace_back(i, j - i);
    i = j;
  }
  return t;
}

std::vector<std::pair<size_t, size_t>> lines(const std::string& s) {
  std::vector<std::pair<size_t, size_t>> l;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find('\n', i);
    // The newline belongs to its line, and the last line may lack one: "a\nb" gives (0,2) and
    // (2,1).
    j = j == std::string::npos ? s.size() : j + 1;
    l.emplace_back(i, j - i);
    i = j;
  }
  return l;
}

// Kept as text: 18446744073709551616 would not fit a 64-bit integer.
const char* const kNumbers[] = {"0",     "1",     "2",          "7",          "8",
                                "15",    "16",    "31",         "32",         "33",
                                "63",    "64",    "127",        "128",        "255",
                                "256",   "1023",  "4095",       "32767",      "65535",
                                "2147483647", "2147483648", "4294967295", "4294967296",
                                "9223372036854775807", "18446744073709551616", "-1"};

// Applies one random change to its own copy of the text. Cases that share a body are drawn more
// often: line edits 3 times in 15, token replacement 2 in 15. A case that finds nothing to work on
// returns the text as it was.
std::string mutate_once(std::string s, EntryState& st, size_t max_size) {
  auto& rng = st.rng;
  // An index below n, or 0 for n of 0, which spares the callers a division by zero.
  auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
  switch (rng() % 15) {
    case 0:  // flip a bit
      if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << (rng() % 8));
      break;
    case 1: {  // set a byte, mostly printable
      if (s.empty()) break;
      static const char kChars[] = "()<>[]{}#'\"!&|^=+-*/%:;,._ \n\t0123456789abxyzAE";
      s[pick(s.size())] = rng() % 4 ? kChars[pick(sizeof kChars - 1)] : static_cast<char>(rng());
      break;
    }
    case 2: {  // insert bytes
      size_t at = pick(s.size() + 1), n = 1 + pick(4);
      std::string ins;
      // Two bytes in three are printable, from 32 to 126; the others can take any value.
      for (size_t i = 0; i < n; ++i) ins += static_cast<char>(rng() % 3 ? 32 + rng() % 95 : rng());
      s.insert(at, ins);
      break;
    }
    case 3: {  // delete a range
      if (s.empty()) break;
      size_t at = pick(s.size());
      // The length is bounded by what is left: with 5 bytes after the offset, 1 to 5 are deleted,
      // and never more than 16.
      s.erase(at, 1 + pick(std::min<size_t>(16, s.size() - at)));
      break;
    }
    case 4: {  // duplicate a range
      if (s.empty()) break;
      size_t at = pick(s.size()), n = 1 + pick(std::min<size_t>(32, s.size() - at));
      s.insert(pick(s.size() + 1), s.substr(at, n));
      break;
    }
    case 5: case 6: case 7: {  // delete, duplicate or swap lines
      auto l = lines(s);
      if (l.empty()) break;
      std::vector<std::string> ls;
      for (auto& x : l) ls.push_back(s.substr(x.first, x.second));
      // Without this newline the last line would run into its new neighbour when it is duplicated
      // or swapped.
      if (ls.back().back() != '\n') ls.back() += '\n';
      size_t a = pick(ls.size()), b = pick(ls.size());
      switch (rng() % 3) {
        case 0: ls.erase(ls.begin() + static_cast<long>(a)); break;
        case 1: ls.insert(ls.begin() + static_cast<long>(b), ls[a]); break;
        default: std::swap(ls[a], ls[b]); break;
      }
      s.clear();
      for (auto& x : ls) s += x;
      break;
    }
    case 8: case 9: {  // replace a token by a word
      auto t = tokens(s);
      if (t.empty() || st.dictionary.empty()) break;
      auto x = t[pick(t.size())];
      s.replace(x.first, x.second, st.dictionary[pick(st.dictionary.size())]);
      break;
    }
    case 10: {  // insert a word at a boundary, with a blank
      auto t = tokens(s);
      // The place is the start of a token, so the end of a text that is not empty is never drawn.
      size_t at = t.empty() ? 0 : t[pick(t.size())].first;
      if (st.dictionary.empty()) break;
      s.insert(at, st.dictionary[pick(st.dictionary.size())] + (rng() % 2 ? " " : ""));
      break;
    }
    case 11: {  // delete a token
      auto t = tokens(s);
      if (t.empty()) break;
      auto x = t[pick(t.size())];
      s.erase(x.first, x.second);
      break;
    }
    case 12: {  // a number becomes a boundary value
      auto t = tokens(s);
      // The first character decides, so a token such as 1a counts as a number and is replaced
      // whole.
      std::vector<std::pair<size_t, size_t>> nums;
      for (auto& x : t)
        if (isdigit(static_cast<unsigned char>(s[x.first]))) nums.push_back(x);
      std::string n = kNumbers[pick(std::size(kNumbers))];
      if (nums.empty()) s.insert(pick(s.size() + 1), n);
      else {
        auto x = nums[pick(nums.size())];
        s.replace(x.first, x.second, n);
      }
      break;
    }
    case 13: {  // splice with another seed
      // seeds cannot be empty here: main ends with 66 for an entry that has none.
      const std::string& o = st.seeds[pick(st.seeds.size())];
      // A head of this text and a tail of the other; either can be empty or the whole text.
      s = s.substr(0, pick(s.size() + 1)) + o.substr(pick(o.size() + 1));
      break;
    }
    case 14: {  // repeat a token a few times
      auto t = tokens(s);
      if (t.empty()) break;
      auto x = t[pick(t.size())];
      std::string piece = s.substr(x.first, x.second), rep;
      // Puts 2 to 31 copies before the original, for nesting and repetition.
      for (size_t i = 0, n = 2 + pick(30); i < n; ++i) rep += piece;
      s.insert(x.first, rep);
      break;
    }
  }
  // Limits growth over repeated mutations, since accepted inputs are mutated again; the cut may
  // fall inside a token.
  if (s.size() > max_size) s.resize(max_size);
  return s;
}

// Once some input has reached a verdict, about half of the draws start from such inputs and the
// rest from the seeds. One input in four gets 2 to 5 mutations.
std::string next_input(EntryState& st, size_t max_size) {
  std::string s = (!st.accepted.empty() && st.rng() % 2 == 0)
                      ? st.accepted[st.rng() % st.accepted.size()]
                      : st.seeds[st.rng() % st.seeds.size()];
  // Mostly one mutation: the readers stop at the first error, so a stack of
  // them rarely gets further than one.
  int n = st.rng() % 4 ? 1 : 2 + static_cast<int>(st.rng() % 4);
  for (int i = 0; i < n; ++i)
    s = mutate_once(std::move(s), st, max_size);
  return s;
}

// Brings every number above `max` down to its rest modulo max + 1: widths,
// array sizes and quantifier ranges then stay small enough for a run to end
// in time (an integer sum takes time growing with 4^width, a quantifier time
// linear in its range).
std::string cap_numbers(const std::string& s, unsigned long long max) {
  // Besides saving work, this return keeps max + 1 below from wrapping to 0 and becoming the
  // divisor.
  if (max == ~0ull) return s;
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (!isdigit(static_cast<unsigned char>(s[i]))) {
      out += s[i++];
      continue;
    }
    size_t j = i;
    unsigned long long rest = 0;
    bool above = false;
    for (; j < s.size() && isdigit(static_cast<unsigned char>(s[j])); ++j) {
      unsigned long long d = static_cast<unsigned long long>(s[j] - '0');
      // Remembered once true, because rest drops back into the range. With max 255, "300" gives
      // rest 3, then 30; since 30 > 25 the last digit sets above, and rest becomes 300 mod 256 =
      // 44.
      above = above || rest > max / 10 || rest * 10 + d > max;
      rest = (rest * 10 + d) % (max + 1);
    }
    // A number within the cap is copied as written, leading zeros included.
    out += above ? std::to_string(rest) : s.substr(i, j - i);
    i = j;
  }
  return out;
}

// Fills seeds and dictionary. Files from the sample trees must have the entry's suffix and pass
// takes_sample; files in the entry's own seed folder are taken without either test.
void load_seeds(EntryState& st, const Options& o) {
  const fuzz::Entry& e = *st.entry;
  auto take = [&](const fs::path& p, bool from_tree) {
    std::error_code ec;
    // A file that is too large is left out, not cut, so that a seed is always a complete sample.
    if (!fs::is_regular_file(p, ec) || fs::file_size(p, ec) > o.max_size) return;
    std::string text = read_file(p, o.max_size);
    if (from_tree && e.takes_sample && !e.takes_sample(text)) return;
    // Seeds of text entries are one input per line.
    if (!e.file) {
      // Empty lines and lines starting with # give no seed.
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') st.seeds.push_back(line);
    } else {
      st.seeds.push_back(text);
    }
  };
  if (*e.sample_suffix)
    for (const std::string& root : o.sample_roots) {
      // A folder that is missing or cannot be read ends the walk quietly; main notices if no seeds
      // are left at all.
      std::error_code ec;
      for (auto it = fs::recursive_directory_iterator(root, ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->path().extension() == e.sample_suffix) take(it->path(), true);
    }
  if (!o.own_seeds.empty()) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(fs::path(o.own_seeds) / e.name, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
      take(it->path(), false);
  }
  std::sort(st.seeds.begin(), st.seeds.end());  // the same order on every machine
  // unique drops only equal neighbours, so it depends on the sort above.
  st.seeds.erase(std::unique(st.seeds.begin(), st.seeds.end()), st.seeds.end());
  // The set leaves the words sorted and without duplicates. Words are drawn by index, so a fixed
  // order is needed for a draw to be repeatable.
  std::set<std::string> words(e.words.begin(), e.words.end());
  for (const std::string& s : st.seeds)
    for (auto& x : tokens(s))
      if (!isspace(static_cast<unsigned char>(s[x.first]))) words.insert(s.substr(x.first, x.second));
  st.dictionary.assign(words.begin(), words.end());
}

// Makes the slot's next input, prepares its directory and forks the child that runs it. The slot
// must be free. In the parent it returns at once; main collects the end later.
void start(Slot& slot, EntryState& st, const Options& o, unsigned variant) {
  slot.state = &st;
  // The cap comes after the mutations, so boundary values they inserted are brought down too.
  slot.input = cap_numbers(next_input(st, o.max_size), o.max_number);
  slot.args = fuzz::arguments(*st.entry, slot.input, variant);
  if (!fuzz::prepare_dir(slot.dir, o.fixtures, *st.entry, slot.input)) exit(70);
  // Output still buffered at the fork would exist in both processes and could be written twice.
  std::cout.flush();
  std::cerr.flush();
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    perror("fuzz-loop: fork");
    exit(70);
  }
  if (pid == 0) {
    // The child leads a group of its own, so that a kill also reaches processes it has started.
    setpgid(0, 0);
    // The child would otherwise inherit request_stop and merely set a flag on these signals.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    // _exit, so that the copied parent state is not torn down by exit handlers in the child.
    if (chdir(slot.dir.c_str()) != 0) _exit(70);
    int in = open("/dev/null", O_RDONLY);
    int out = open(".fuzz-stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(".fuzz-stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(70);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(in);
    close(out);
    close(err);
    setenv("SPINDIR", (slot.dir + "/spin").c_str(), 1);
    if (!o.program.empty()) {
      std::vector<char*> argv{const_cast<char*>(o.program.c_str())};
      for (std::string& a : slot.args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(o.program.c_str(), argv.data());
      // Reached only when execv fails. The parent sees 71 as an odd exit, and so reports it as a
      // finding.
      _exit(71);
    }
    // A plain exit, unlike the ones above: it flushes the run's buffered output into the two
    // files.
    exit(fuzz::run_program(slot.args));
  }
  // Done on both sides of the fork: whichever process runs first, the group exists before the
  // parent may have to kill it.
  setpgid(pid, pid);
  slot.pid = pid;
  slot.start = Clock::now();
  ++st.started;
}

// The tests go from the most specific to the least. A timeout comes first because the SIGKILL that
// ended the child would look like a crash; a sanitizer report comes before the signal test because
// such a run can also end by a signal.
int classify(int status, bool timed_out, const std::string& err) {
  if (timed_out) return kTimeout;
  if (err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos)
    return kSanitizer;
  if (WIFSIGNALED(status)) return kCrash;
  // By exit status: 0 is a verdict, 1 a fatal end and 2 the scanner's; 3, for instance, is an odd
  // exit.
  switch (WEXITSTATUS(status)) {
    case 0: return kVerdict;
    case 1: return kFatal;
    case 2: return kScanner;
    default: return kOddExit;
  }
}

void save_finding(EntryState& st, const Slot& slot, int end, int status, const Options& o,
                  const std::string& err) {
  std::string h = hex_hash(slot.input);
  // An input is written once per entry and session, even if it comes up again under another
  // variant. It is still counted in ends, so more findings can be reported than saved.
  if (!st.saved.insert(h).second) return;
  fs::path dir = fs::path(o.findings) / st.entry->name;
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Kind and hash make the common stem of three files: the input, its arguments one per line, and
  // the start of its error output.
  std::string base = (dir / (std::string(kEndNames[end]) + "-" + h)).string();
  std::ofstream(base + ".input", std::ios::binary) << slot.input;
  std::ofstream args(base + ".args");
  for (const std::string& a : slot.args) args << a << "\n";
  std::ofstream(base + ".stderr", std::ios::binary) << err;
  std::cerr << "fuzz-loop: " << st.entry->name << ": " << kEndNames[end] << " (status 0x"
            << std::hex << status << std::dec << "), saved as " << base << ".input\n";
}

// Books a child that has already been waited for and frees its slot.
void finish(Slot& slot, int status, bool timed_out, const Options& o) {
  EntryState& st = *slot.state;
  // Has to happen before the slot is used again, since prepare_dir then empties the directory. The
  // first 64 KiB are enough to classify the run.
  std::string err = read_file(fs::path(slot.dir) / ".fuzz-stderr", 64 * 1024);
  int end = classify(status, timed_out, err);
  ++st.ends[end];
  ++st.done;
  // At most 512 are kept, the earliest ones.
  if (end == kVerdict && st.accepted.size() < 512) st.accepted.push_back(slot.input);
  if (is_finding(end)) save_finding(st, slot, end, status, o, err);
  slot.pid = 0;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves i on to the value, so that the loop does not read it as an option of its own.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(("missing value of " + a).c_str());
      return argv[++i];
    };
    if (a == "--entry") {
      std::string v = value();
      if (v == "all")
        for (const fuzz::Entry& e : fuzz::entries()) o.entries.push_back(e.name);
      else if (fuzz::find_entry(v)) o.entries.push_back(v);
      else usage(("unknown entry " + v).c_str());
    } else if (a == "--samples") o.sample_roots.push_back(value());
    else if (a == "--seeds") o.own_seeds = value();
    else if (a == "--fixtures") o.fixtures = value();
    else if (a == "--findings") o.findings = value();
    else if (a == "--work") o.work = value();
    else if (a == "--program") o.program = value();
    else if (a == "--runs") o.runs = std::stol(value());
    else if (a == "--seconds") o.seconds = std::stod(value());
    else if (a == "--jobs") o.jobs = std::max(1, std::stoi(value()));
    else if (a == "--timeout") o.timeout = std::stod(value());
    else if (a == "--max-size") o.max_size = std::stoul(value());
    else if (a == "--max-number") o.max_number = std::stoull(value());
    else if (a == "--rng") o.rng = std::stoull(value());
    else usage(("unknown argument " + a).c_str());
  }
  if (o.entries.empty())
    for (const fuzz::Entry& e : fuzz::entries()) o.entries.push_back(e.name);
  if (o.fixtures.empty()) usage("--fixtures is needed");
  // With neither limit only a signal could end the loop.
  if (o.runs == 0 && o.seconds == 0) usage("--runs 0 needs --seconds");
  o.fixtures = fs::absolute(o.fixtures).string();
  // The child changes its directory before execv, where a relative path would no longer lead to
  // the program.
  if (!o.program.empty()) o.program = fs::absolute(o.program).string();
  return o;
}

}  // namespace

// Loads the seeds of the chosen entries, then keeps up to --jobs children running until the limits
// are reached, and prints the figures. Ends with 1 when there are findings and 0 when there are
// none; 64, 66 and 70 stand for wrong usage, missing seeds and a failing system call or file
// operation.
int main(int argc, char** argv) {
  Options o = parse(argc, argv);
  std::vector<EntryState> states(o.entries.size());
  for (size_t i = 0; i < states.size(); ++i) {
    states[i].entry = fuzz::find_entry(o.entries[i]);
    // Each position gets a different seed derived from --rng. With several jobs the inputs can
    // still differ between sessions, as accepted fills in the order in which runs end.
    states[i].rng.seed(o.rng * 1000003u + i);
    load_seeds(states[i], o);
    if (states[i].seeds.empty()) {
      std::cerr << "fuzz-loop: no seeds for " << o.entries[i] << "\n";
      return 66;
    }
  }
  std::string work = o.work;
  bool own_work = work.empty();
  if (own_work) {
    std::string tmpl = (fs::temp_directory_path() / "stacksat-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the writable buffer, and work takes the name
    // afterwards.
    if (!mkdtemp(tmpl.data())) {
      perror("fuzz-loop: mkdtemp");
      return 70;
    }
    work = tmpl;
  }
  std::vector<Slot> slots(static_cast<size_t>(o.jobs));
  // Separate directories keep parallel runs from overwriting each other's files.
  for (size_t j = 0; j < slots.size(); ++j) slots[j].dir = work + "/run" + std::to_string(j);

  auto began = Clock::now();
  signal(SIGINT, request_stop);
  signal(SIGTERM, request_stop);
  // Only stops new inputs. When the time is up, children already running may still finish or reach
  // their timeout.
  auto time_up = [&] {
    if (stop_requested) return true;
    return o.seconds > 0 &&
           std::chrono::duration<double>(Clock::now() - began).count() >= o.seconds;
  };
  size_t turn = 0;
  unsigned variant = 0;
  for (;;) {
    // Fill the free slots, taking the entries in turn.
    for (Slot& slot : slots) {
      if (slot.pid || time_up()) continue;
      // Looks for the first entry, from turn on, that has runs left. With 3 entries, turn 2 and
      // entry 2 used up, k = 1 gives entry 0 and turn becomes 1.
      for (size_t k = 0; k < states.size(); ++k) {
        EntryState& st = states[(turn + k) % states.size()];
        if (o.runs > 0 && st.started >= o.runs) continue;
        // One counter serves all entries; arguments reduces it to the entry's number of variants.
        start(slot, st, o, variant++);
        turn = (turn + k + 1) % states.size();
        break;
      }
    }
    bool any = false;
    for (Slot& slot : slots) {
      if (!slot.pid) continue;
      any = true;
      int status = 0;
      // WNOHANG returns 0 while the child is still running, so one slow run does not hold up the
      // other slots.
      pid_t r = waitpid(slot.pid, &status, WNOHANG);
      if (r == slot.pid) {
        finish(slot, status, false, o);
      } else if (stop_requested) {
        // The negative number addresses the child's whole group. The blocking wait after it
        // collects the child, so no zombie is left.
        kill(-slot.pid, SIGKILL);
        waitpid(slot.pid, &status, 0);
        slot.pid = 0;  // cut short: counted as nothing
        --slot.state->started;
      } else if (std::chrono::duration<double>(Clock::now() - slot.start).count() > o.timeout) {
        // Waiting before finish makes sure the child is gone when its error output is read.
        kill(-slot.pid, SIGKILL);
        waitpid(slot.pid, &status, 0);
        finish(slot, status, true, o);
      }
    }
    // No slot was occupied even after the filling step above, so nothing is running and nothing
    // more may start.
    if (!any) break;
    // A short pause of 200 microseconds, without which the polling would keep a processor busy.
    usleep(200);
  }
  // Only a directory made here is removed; one given with --work stays, with the last run of each
  // slot in it.
  if (own_work) {
    std::error_code ec;
    fs::remove_all(work, ec);
  }

  double secs = std::chrono::duration<double>(Clock::now() - began).count();
  long findings = 0;
  for (EntryState& st : states) {
    long f = 0;
    for (int e = kOddExit; e < kEnds; ++e) f += st.ends[e];
    findings += f;
    std::cout << "fuzz " << st.entry->name << ": " << st.done << " inputs from "
              << st.seeds.size() << " seeds:";
    for (int e = 0; e < kEnds; ++e) std::cout << " " << kEndNames[e] << " " << st.ends[e] << (e + 1 < kEnds ? "," : ";");
    std::cout << " findings " << f << " (" << st.saved.size() << " saved)\n";
  }
  printf("fuzz: %.1f s, %d jobs, findings %ld%s%s\n", secs, o.jobs, findings,
         findings ? ", in " : "", findings ? o.findings.c_str() : "");
  return findings ? 1 : 0;
}
