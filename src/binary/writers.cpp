// binary/writers.cpp: the rule listing, the import table and the push map of
// an executable as text.
#include "binary/writers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>

#include "base/common.h"
#include "binary/asm.h"
#include "binary/imports.h"
#include "binary/program.h"
#include "core/name.h"

namespace {

/// 8 hexadecimal digits of an address, as Dec2Hex writes them, in a buffer
/// of the caller's: the listings print several per line, hundreds of
/// thousands of lines.
class Hex {
 public:
  explicit Hex(long long value) {
    const int v = static_cast<int>(value);
    if (v >= 0) {
      static const char digits[] = "0123456789ABCDEF";
      unsigned u = static_cast<unsigned>(v);
      for (int i = 7; i >= 0; i--) {
        text_[i] = digits[u & 15];
        u >>= 4;
      }
      text_[8] = '\0';
    } else {
      char* hex = Dec2Hex(v);
      snprintf(text_, sizeof text_, "%s", hex);
      free(hex);
    }
  }
  const char* c_str() const { return text_; }

 private:
  char text_[16];
};

/// pdsfile opened for writing, with a large buffer; fatal when it does not
/// open.
class Output {
 public:
  Output() : file_(fopen(pdsfile.c_str(), "w")) {
    if (!file_) common_error("cannot open file %s", pdsfile.c_str());
    setvbuf(file_, nullptr, _IOFBF, 1 << 16);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() {
    if (fclose(file_) != 0) common_error("cannot open file %s", pdsfile.c_str());
  }
  FILE* get() const { return file_; }

 private:
  FILE* file_;
};

ASMEXP source_of(ASMStatement stmt) { return stmt->source.exp; }

/// The values of the source operand; an instruction without one has the
/// unknown value alone.
AsmValueSet source_values(ASMStatement stmt) {
  ASMEXP source = source_of(stmt);
  if (!source) return AsmValueSet{asm_top_value()};
  return eval_expr(source, stmt->asmstate, 1);
}

/// The stub of a call target outside the program: a __stdcall import pops the
/// return address and its parameters through the states T_1 ... T_n; any
/// other target pops the return address N and goes there.
void write_stub(FILE* out, const Hex& target, const Hex& next, int target_addr) {
  const ImportFunction* import = importTable ? importTable->find(target_addr) : nullptr;
  if (import && import->type == IMPORT_STDCALL && import->paramNum > 0) {
    const int n = import->paramNum;
    fprintf(out, "%s < r > --> %s_%d \n", target.c_str(), target.c_str(), 1);
    for (int i = 1; i < n; i++)
      fprintf(out, "%s_%d < r > --> %s_%d \n", target.c_str(), i, target.c_str(), i + 1);
    fprintf(out, "%s_%d < r > --> %s \n", target.c_str(), n, next.c_str());
  } else {
    fprintf(out, "%s < %s > --> %s \n", target.c_str(), next.c_str(), next.c_str());
  }
}

void write_instruction(FILE* out, const AsmProgram& program, ASMStatement stmt, const Hex& a,
                       const Hex& n) {
  const char* inst = name_globals_array[stmt->inst];
  const AsmValue top = asm_top_value();
  if (strcmp(inst, "pushl") == 0) {
    for (AsmValue v : source_values(stmt)) {
      if (asm_value_is_handle(v)) {
        fprintf(out, "%s  --> %s <%s>\n", a.c_str(), n.c_str(),
                name_globals_array[asm_value_handle(v)]);
      } else {
        fprintf(out, "%s  --> %s <%d>\n", a.c_str(), n.c_str(), static_cast<int>(v));
      }
    }
  } else if (asm_mnemonic_in(inst, asm_pops)) {
    fprintf(out, "%s <r> --> %s \n", a.c_str(), n.c_str());
  } else if (asm_mnemonic_in(inst, asm_conditional_jumps)) {
    fprintf(out, "%s  --> %s \n", a.c_str(), n.c_str());
    for (AsmValue t : source_values(stmt)) {
      if (t == top) break;
      fprintf(out, "%s  --> %s \n", a.c_str(), Hex(t).c_str());
    }
  } else if (strcmp(inst, "jmp") == 0) {
    for (AsmValue t : source_values(stmt)) {
      if (t == top) {
        fprintf(out, "%s  --> %s \n", a.c_str(), n.c_str());
        break;
      }
      fprintf(out, "%s  --> %s \n", a.c_str(), Hex(t).c_str());
    }
  } else if (strcmp(inst, "call") == 0) {
    for (AsmValue t : source_values(stmt)) {
      if (t == top) {
        fprintf(out, "%s  --> TOP <%s >\n", a.c_str(), n.c_str());
        break;
      }
      const Hex target(t);
      fprintf(out, "%s  --> %s <%s >\n", a.c_str(), target.c_str(), n.c_str());
      const int addr = static_cast<int>(t);
      if (!program.contains(addr)) write_stub(out, target, n, addr);
    }
  } else if (asm_mnemonic_in(inst, asm_returns)) {
    fprintf(out, "%s < r > --> r \n", a.c_str());
  } else {
    fprintf(out, "%s  --> %s \n", a.c_str(), n.c_str());
  }
}

}  // namespace

void writers_reset() { pdsfile.clear(); }

void generatePDS(const AsmProgram* program) {
  Output out;
  fprintf(out.get(), " ( %s < # > ) \n\n", Hex(startAddr < 0 ? 0 : startAddr).c_str());
  if (!program) return;
  const std::map<int, int>& entries = program->entries();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    const auto after = std::next(it);
    const Hex a(it->first);
    const Hex n(after == entries.end() ? it->first : after->first);
    write_instruction(out.get(), *program, program->statement(it->second), a, n);
  }
}

void generateAPI(const ImportTable* APIs) {
  Output out;
  if (!APIs) return;
  for (const auto& [addr, import] : APIs->entries())
    fprintf(out.get(), "%s,\"%s\":%d\n", Hex(addr).c_str(), name_globals_array[import.name],
            import.paramNum);
}

void generatePushMap(const AsmProgram* program) {
  Output out;
  if (!program) return;
  const AsmValue top = asm_top_value();
  for (const auto& [addr, id] : program->entries()) {
    ASMStatement stmt = program->statement(id);
    ASMEXP source = source_of(stmt);
    if (!source || source->type != REG_ADDR) continue;
    if (strcmp(name_globals_array[stmt->inst], "pushl") != 0) continue;
    if (eval_expr(source, stmt->asmstate, 1).count(top) == 0) continue;
    fprintf(out.get(), "%s : ", Hex(addr).c_str());
    fprintf(out.get(), "%s  \n", name_globals_array[source->base]);
  }
}
