// binary/api.cpp: reading the API definitions into the import table.
#include "binary/api.h"

#include <cstdio>
#include <cstring>

#include "base/common.h"
#include "binary/imports.h"

// Completes imports from a definitions file: the parser runs over it, and each definition passed
// to api_definition is written to the matching entries of importTable. A file that does not open
// leaves the table as it is.
void parseAPIFunctions() {
  FILE* file = common_fopen_regular("stubs/API.def");
  if (!file) return;
  disAPI_scan_file(file);
  const int failed = disAPIparse();
  disAPI_scan_done();
  fclose(file);
  if (failed) common_error("disAPI errors encountered while reading API Functions");
}

void disAPIerror(const char* info) {
  common_error("syntax error in parsing API functions: %s, line %d, token %s", info, disAPIlineno,
               disAPI_token_text());
}

void api_reset() {
  disAPI_scan_done();
  disAPIlineno = 1;
}

void api_definition(Name result, int conv, Name name, int count) {
  if (!importTable) return;
  const std::set<int>* addrs = importTable->addresses_of(name);
  if (!addrs) return;
  // Convention 2 with a "void" result gives 12, with another result 2.
  const int type = conv + (strcmp(name_globals_array[result], "void") == 0 ? IMPORT_VOID : 0);
  for (int addr : *addrs) {
    importfunc entry = importTable->find(addr);
    // A convention known from a prototype wins over the definitions.
    if (entry->type != IMPORT_UNKNOWN) continue;
    // Once this differs from IMPORT_UNKNOWN, a later definition of the same name skips the import,
    // so the first one counts.
    entry->type = type;
    entry->paramNum = count;
  }
}
