// binary/ida.cpp: running the batch disassembler and reading its listings
// into the import table.
#include "binary/ida.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/common.h"
#include "base/process.h"
#include "binary/api.h"
#include "binary/imports.h"
#include "core/netconv.h"

namespace {

/// The constinit globals of ida.h, as they stand at start-up.
const common_start_values<IDA_asm_Label, Pnum, ida_line_labelled> ida_start;

/// The path of the first executable `name` in the PATH directories, as
/// nc_check_exe finds it (an empty element is the root); the process runner
/// does no PATH search of its own.
std::string ida_tool_path(const char* name) {
  const char* path = getenv("PATH");
  if (!path) return name;
  for (const char* p = path; *p;) {
    const char* colon = strchr(p, ':');
    const size_t len = colon ? static_cast<size_t>(colon - p) : strlen(p);
    const std::string candidate = std::string(p, len) + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && (st.st_mode & S_IFDIR) == 0 &&
        (st.st_mode & S_IXUSR) != 0) {
      return candidate;
    }
    p += len;
    if (*p == ':') p++;
  }
  return name;
}

/// Reads one listing when it opens; `which` names it in the failure message.
void ida_read_listing(const char* listing, int which) {
  FILE* file = common_fopen_regular(listing);
  if (!file) return;
  disasmIDA_scan_file(file);
  const int failed = disasmIDAparse();
  fclose(file);
  if (failed) common_error("disasmIDA errors encountered while reading imports %d", which);
}

}  // namespace

void build_ImportTable(const char* filename) {
  process_unlink("import_API.lst");
  process_unlink("import_code.lst");

  nc_check_exe(IDAProExe);
  // The words of the settings; the executable's path is one argument whatever
  // it holds.
  std::vector<std::string> words{IDAProExe};
  for (const char* p = IDAProArgs; *p;) {
    const size_t len = strcspn(p, " ");
    if (len) words.emplace_back(p, len);
    p += len;
    if (*p) p++;
  }
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(filename);
  argv.push_back(nullptr);
  printf("executing %s\n", process_command_text(argv.data(), nullptr).c_str());
  const std::string program = ida_tool_path(IDAProExe);
  argv[0] = program.c_str();
  process_run(argv.data(), nullptr);
  process_unlink("a.idb");

  ida_read_listings();
}

void ida_read_listings() {
  imports_new_tables();
  ida_read_listing("import_code.lst", 1);
  printf("I am working. \n");
  disasmIDAlineno = 0;
  ida_read_listing("import_API.lst", 2);
  disasmIDA_scan_done();
  parseAPIFunctions();
}

void disasmIDAerror(const char* info) {
  char* label = Dec2Hex(IDA_asm_Label);
  common_error("syntax error in Assembly program from IDA Pro: %s, line %d, token  %s, label: %s\n",
               info, disasmIDAlineno, disasmIDA_token_text(), label);
}

void ida_reset() {
  ida_start.restore();
  disasmIDA_scan_done();
  disasmIDA_scan_restart_state();
  disasmIDAlineno = 1;
}

// ---- the scanner's and the parser's actions --------------------------------------------

void ida_line_start() { ida_line_labelled = false; }

void ida_word(const char* word) {
  if (ida_line_labelled) return;
  std::string text(word);
  IDA_asm_Label = Hex2Dec(text.data());
  ida_line_labelled = true;
}

void ida_extern(const char* text) {
  // The name runs up to the final ':', from after "__imp_" when the text holds
  // it, else from after the last blank.
  const std::string matched(text);
  const size_t end = matched.rfind(':');
  const size_t imp = matched.find("__imp_");
  const size_t begin = imp != std::string::npos ? imp + 6 : matched.find_last_of(" \t") + 1;
  const std::string name = begin < end ? matched.substr(begin, end - begin) : std::string();
  importTable->insert(IDA_asm_Label, ImportFunction{name_create(name.c_str()), 0, IMPORT_UNKNOWN});
}

void ida_call_comment(const char* word) { (*IndirectCalls)[IDA_asm_Label] = name_create(word); }

IdaPrototype ida_prototype(int conv, Name name) {
  IdaPrototype proto{name, Pnum, conv};
  // The hidden object parameter of __thiscall is removed by the callee too.
  if (conv == 5) proto = IdaPrototype{name, Pnum + 1, IMPORT_STDCALL};
  Pnum = 0;
  return proto;
}

void ida_store_prototype(const IdaPrototype& proto) {
  importTable->store(IDA_asm_Label, ImportFunction{proto.name, proto.paramNum, proto.type});
}
