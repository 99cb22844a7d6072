// tests/fuzz/entries.h: the fuzz entries, one per reader, and how one input
// of an entry becomes a run of the program.
#pragma once

#include <string>
#include <vector>

namespace fuzz {

struct Entry {
  const char* name;
  // The file the input is written to in the run's directory; null when the
  // input is the text of an argument.
  const char* file;
  // Suffix of the sample files of the tree that seed the entry ("" for none).
  const char* sample_suffix;
  // Whether a sample belongs to the entry: the form of a model, say.
  bool (*takes_sample)(const std::string& text);
  // The command lines tried, one picked per input: "@" stands for the input
  // (the file name, or the text). Empty: the input is the whole command line.
  std::vector<std::vector<std::string>> variants;
  // Words the token mutations insert, beside those of the seeds.
  std::vector<std::string> words;
};

/// The first word of a command line that runs the boolean-program reader
/// (bp_read) on the file named by the second word, instead of the program.
inline constexpr const char* kReadBp = "--read-bp";

const std::vector<Entry>& entries();
const Entry* find_entry(const std::string& name);

/// The arguments (without the program name) of input `input` under variant
/// `variant` (taken modulo the number of variants).
std::vector<std::string> arguments(const Entry& e, const std::string& input, unsigned variant);

/// Splits an option line into words as a shell would for plain words, single
/// and double quotes and backslashes; nothing is expanded.
std::vector<std::string> split_words(const std::string& line);

/// Makes `dir` a fresh run directory: empties it, copies every fixture of
/// `fixtures` (folders too) and writes the input into the entry's file.
/// False (with a message on stderr) when the file system refuses.
bool prepare_dir(const std::string& dir, const std::string& fixtures, const Entry& e,
                 const std::string& input);

/// Runs the program in the current process as main would: on a thread with a
/// stack large enough for the readers' recursion. Returns its status (a fatal
/// end exits the process).
int run_program(const std::vector<std::string>& args);

}  // namespace fuzz
