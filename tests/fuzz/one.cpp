// tests/fuzz/one.cpp: one input of one entry, for AFL++ in file-input mode:
//   stacksat-fuzz-one <entry> <input file>
// The run happens in a directory of its own (STACKSAT_FUZZ_WORK, else one per
// parent process, which is one per afl-fuzz instance), holding the fixtures
// of STACKSAT_FUZZ_FIXTURES (else the tree's). The command line is picked
// from the entry's variants by the input's hash, so an input always means
// the same run.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "entries.h"

int main(int argc, char** argv) {
  if (argc != 3 || !fuzz::find_entry(argv[1])) {
    std::cerr << "usage: stacksat-fuzz-one <entry> <input file>\nentries:";
    for (const fuzz::Entry& e : fuzz::entries()) std::cerr << " " << e.name;
    std::cerr << "\n";
    return 64;
  }
  const fuzz::Entry& e = *fuzz::find_entry(argv[1]);
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::cerr << "stacksat-fuzz-one: cannot read " << argv[2] << "\n";
    return 66;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  std::string input = buf.str();

  const char* fixtures = getenv("STACKSAT_FUZZ_FIXTURES");
  std::string work;
  if (const char* w = getenv("STACKSAT_FUZZ_WORK")) work = w;
  else work = "/tmp/stacksat-fuzz-one." + std::to_string(getppid());
  work += std::string("/") + e.name;
  if (!fuzz::prepare_dir(work, fixtures ? fixtures : STACKSAT_FUZZ_FIXTURES, e, input)) return 70;
  if (chdir(work.c_str()) != 0) return 70;
  setenv("SPINDIR", (work + "/spin").c_str(), 1);

  unsigned h = 2166136261u;
  for (unsigned char c : input) h = (h ^ c) * 16777619u;
  return fuzz::run_program(fuzz::arguments(e, input, h));
}
