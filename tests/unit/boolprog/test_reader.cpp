// test_reader.cpp: the boolean-program reader: the records it builds from
// each construct, the precedence of the operators and the keywords.
#include <gtest/gtest.h>

#include <string>

#include "bp_fixture.h"

namespace {

// The name table is indexed without a check, so a label that may be negative has to go through
// label_text instead.
std::string text(Name n) { return name_globals_array[n]; }

// A negative label is the number given to a statement that has no label in the source. It is no
// index into the name table and is printed as it stands, for example -3.
std::string label_text(Name label) {
  return label < 0 ? std::to_string(label) : text(label);
}

// Names come out in list order, which for declarations is newest first: "decl g0, g1; decl g2;"
// yields "g2 g1 g0". An empty list yields an empty string.
std::string names(bp_ident_t list) {
  std::string out;
  for (; list; list = list->next) out += (out.empty() ? "" : " ") + text(list->varname);
  return out;
}

// Binary nodes are always parenthesised, so the grouping chosen by the parser shows in the text: a
// | b | c becomes ((a | b) | c). Negation gets no parentheses of its own, hence !!a.
std::string dump_expr(bp_expr_t e) {
  // The default case indexes this table by the token's numeric value, so the strings must stay in
  // step with the token constants. A new token needs an entry here or a case of its own.
  static const char* const ops[] = {"", "", "", "=", "!=", "&", "|", "=>"};
  switch (e->token) {
    case BP_CONST:
      return std::to_string(e->value);
    case BP_IDENT:
      return (e->idref->primed ? "'" : "") + text(e->idref->ident->varname);
    case BP_NOT:
      return "!" + dump_expr(e->left);
    case BP_ND:
      return "*";
    case BP_CHOOSE:
      return "schoose[" + dump_expr(e->left) + "," + dump_expr(e->right) + "]";
    default:
      return "(" + dump_expr(e->left) + " " + ops[e->token] + " " + dump_expr(e->right) + ")";
  }
}

// Targets as "x:=value", values and arguments as the value alone.
std::string dump_refs(bp_idref_t list, bool targets) {
  std::string out;
  for (; list; list = list->next) {
    out += out.empty() ? "" : ", ";
    // A target with a value prints as t:=a, a call result has no expr and prints as its bare name,
    // and a value has no ident and prints as its expression.
    if (list->ident) out += text(list->ident->varname) + (targets && list->expr ? ":=" : "");
    if (list->expr) out += dump_expr(list->expr);
  }
  return out;
}

// Declared ahead because dump_stmt and dump_block call each other for nested bodies.
void dump_block(std::string& out, bp_stmt_t s, const std::string& indent);

void dump_stmt(std::string& out, bp_stmt_t s, const std::string& indent) {
  out += indent + label_text(s->label);
  for (bp_namelist_t a = s->aliases; a; a = a->next) out += "=" + text(a->name);
  out += ": ";
  // Both views are bound before the type is known, and each case reads just the one that belongs
  // to it: a for assignments, calls, returns and gotos, c for conditions, bodies and print lists.
  const bp_exprstmt_element& a = s->e.a;
  const bp_control_element& c = s->e.c;
  switch (s->type) {
    case BP_ASSIGN:
      out += "assign " + dump_refs(a.asgnlist, true) + "\n";
      return;
    case BP_CALL:
      out += "call " + text(a.label) + "(" + dump_refs(a.fmllist, false) + ")";
      if (a.asgnlist) out += " -> " + dump_refs(a.asgnlist, true);
      out += "\n";
      return;
    case BP_ASSERT:
      out += "assert " + dump_expr(c.expr) + "\n";
      return;
    case BP_ASSUME:
      out += "assume " + dump_expr(c.expr) + "\n";
      return;
    case BP_CONSTRAIN:
      // A constrain attached to an assignment is a statement of its own after it, told apart by
      // this flag: "x := 0 constrain('x = y);" dumps as -1: assign, then -2: paired constrain.
      out += std::string(s->paired ? "paired " : "") + "constrain " + dump_expr(c.expr) + "\n";
      return;
    case BP_PRINT:
      out += "print " + dump_refs(c.printlist, false) + "\n";
      return;
    case BP_IF:
      out += "if " + dump_expr(c.expr) + "\n";
      dump_block(out, c.thenstmt, indent + "  ");
      // An elsif has no form of its own: it appears as an if nested in the else branch.
      if (c.elsestmt) {
        out += indent + "else\n";
        dump_block(out, c.elsestmt, indent + "  ");
      }
      return;
    case BP_WHILE:
      out += "while " + dump_expr(c.expr) + "\n";
      dump_block(out, c.thenstmt, indent + "  ");
      return;
    case BP_RETURN:
      out += "return " + dump_refs(a.asgnlist, false) + "\n";
      return;
    case BP_SKIP:
      out += "skip\n";
      return;
    case BP_GOTO:
      out += "goto " + text(a.label);
      // The second target counts only when flag is nonzero. The flag is printed too, so the
      // expected dump pins its value.
      if (a.flag) out += " " + text(a.label2) + " " + std::to_string(a.flag);
      out += "\n";
      return;
  }
  // A type without a case leaves a visible mark, so the comparison fails instead of silently
  // dropping the statement.
  out += "?\n";
}

void dump_block(std::string& out, bp_stmt_t s, const std::string& indent) {
  for (; s; s = s->next) dump_stmt(out, s, indent);
}

// The records of the program just read.
std::string dump_program() {
  // The separate counter is printed next to the list so that a disagreement between the two shows
  // up.
  std::string out = "globals " + names(bp_globals) + " (" + std::to_string(bp_numglobals) + ")\n";
  for (bp_fun_t f = bp_functions; f; f = f->next) {
    out += "fun " + text(f->funname) + " returns " + std::to_string(f->num_returns) + " args " +
           std::to_string(f->num_args) + " locals " + std::to_string(f->num_locals) +
           " globals " + std::to_string(f->num_globals) + "\n";
    out += "  locals " + names(f->locals) + "\n  parms " + names(f->parms) + "\n";
    if (f->returns) out += "  returns " + names(f->returns) + "\n";
    int callbuf = 0;
    // Counts the entries that have index -1 and no function. There should be one per local; the
    // line below is printed just on a mismatch, which is why no expected dump mentions it.
    for (bp_ident_t cb = f->callbuf; cb; cb = cb->next) callbuf += cb->index == -1 && !cb->fun;
    if (callbuf != f->num_locals) out += "  callbuf " + std::to_string(callbuf) + "\n";
    if (f->enforce) out += "  enforce " + dump_expr(f->enforce) + "\n";
    dump_block(out, f->stmt, "  ");
  }
  return out;
}

// The reader leaves its result in globals such as bp_functions and bp_globals, so state is reset
// on both sides of a test to keep programs from leaking into one another.
class BpReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { testutil::reset_bp_state(); }
  void TearDown() override { testutil::reset_bp_state(); }

  // The records stay in the globals afterwards, so a test may ignore the returned dump and inspect
  // them directly.
  std::string read(const std::string& program) {
    testutil::read_bp(dir_, program);
    return dump_program();
  }

  testutil::ScratchDir dir_;
};

struct DumpCase {
  const char* what;
  const char* program;
  const char* dump;
};

// Variables, targets and arguments are listed last to first: f(b, l1, 0) dumps as f(0, l1, b).
// Parameters and implicit locals count as locals, so f has 7: a, b, l1, l2, t, r, s. Anonymous
// numbers run on across functions, and a labelled statement uses none up.
const DumpCase kDumpCases[] = {
    {"declarations, results, implicit locals and calls",
     "decl g0, g1;\ndecl g2;\n"
     "bool<3> f(a, b) begin decl l1, l2; enforce a | g0;\n"
     "  t := a; r, s := f(b, l1, 0); l1, l2, t := t, *, schoose[a, 'b];\n"
     "  return a, b, T;\nend\n"
     "void main() begin f(g0, g1, g2); g0, g1 := f(); end\n",
     "globals g2 g1 g0 (3)\n"
     "fun f returns 3 args 2 locals 7 globals 3\n"
     "  locals s r t l2 l1 b a\n"
     "  parms b a\n"
     "  returns *ret3 *ret2 *ret1\n"
     "  enforce (a | g0)\n"
     "  -1: assign t:=a\n"
     "  -2: call f(0, l1, b) -> s, r\n"
     "  -3: assign t:=schoose[a,'b], l2:=*, l1:=t\n"
     "  -4: return 1, b, a\n"
     "fun main returns 0 args 0 locals 0 globals 3\n"
     "  locals \n  parms \n"
     "  -5: call f(g2, g1, g0)\n"
     "  -6: call f() -> g1, g0\n"},
    {"labels, aliases, constrain and the anonymous numbers",
     "decl x, y;\n"
     "void main() begin\n"
     "  L1: L2: L3: skip;\n"
     "  x := 0 constrain('x = y);\n"
     "  M: y := x;\n"
     "  goto L1, M; goto L2;\n"
     "end\n"
     "bool g() begin L1: assume(*); assert(x != y); constrain(x ^ y); return *; end\n",
     "globals y x (2)\n"
     "fun main returns 0 args 0 locals 0 globals 2\n"
     "  locals \n  parms \n"
     "  L1=L3=L2: skip\n"
     "  -1: assign x:=0\n"
     "  -2: paired constrain ('x = y)\n"
     "  M: assign y:=x\n"
     "  -3: goto L1 M 12341234\n"
     "  -4: goto L2\n"
     "fun g returns 1 args 0 locals 0 globals 2\n"
     "  locals \n  parms \n  returns *ret1\n"
     "  L1: assume *\n"
     "  -5: assert (x != y)\n"
     "  -6: constrain (x != y)\n"
     "  -7: return *\n"},
    {"structured statements (numbered once complete, after their bodies), elsif, print, dead",
     "decl g;\n"
     "void main() begin\n"
     "  if (g) then skip; elsif (!g) then g := ~g; else dead u, v; fi;\n"
     "  while (g) do print(g, 'g); if * then skip; fi od\n"
     "  if g then skip; else skip; fi\n"
     "end\n",
     "globals g (1)\n"
     "fun main returns 0 args 0 locals 2 globals 1\n"
     "  locals v u\n  parms \n"
     "  -5: if g\n"
     "    -1: skip\n"
     "  else\n"
     "    -4: if !g\n"
     "      -2: assign g:=!g\n"
     "    else\n"
     "      -3: skip\n"
     "  -9: while g\n"
     "    -6: print 'g, g\n"
     "    -8: if *\n"
     "      -7: skip\n"
     "  -12: if g\n"
     "    -10: skip\n"
     "  else\n"
     "    -11: skip\n"},
};

TEST_F(BpReaderTest, ReadsEveryConstructIntoTheRecords) {
  for (const DumpCase& c : kDumpCases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once per test, not per row, while each expected dump starts again at -1 with its
    // own globals and functions.
    testutil::reset_bp_state();
    EXPECT_EQ(read(c.program), c.dump);
  }
}

struct PrecedenceCase {
  const char* expr;
  const char* tree;
};

// From loosest to tightest the rows show =>, |, ^, &, then = and != on one level, then negation.
// The ^ operator yields the same node as !=. The harness declares a local T, yet plain T still
// reads as the constant 1, while 'T refers to the variable.
const PrecedenceCase kPrecedence[] = {
    {"a => b => c", "((a => b) => c)"},
    {"a => b | c", "(a => (b | c))"},
    {"a | b ^ c", "(a | (b != c))"},
    {"a ^ b & c", "(a != (b & c))"},
    {"a & b = c", "(a & (b = c))"},
    {"a = b != c", "((a = b) != c)"},
    {"a | b | c", "((a | b) | c)"},
    {"a & b & c", "((a & b) & c)"},
    {"a ^ b ^ c", "((a != b) != c)"},
    {"!a = b", "(!a = b)"},
    {"!(a & b)", "!(a & b)"},
    {"!(!a)", "!!a"},
    {"~a", "!a"},
    {"a&&b||!c", "((a & b) | !c)"},
    {"(a => b) & c", "((a => b) & c)"},
    {"a & (*)", "(a & *)"},
    {"*", "*"},
    {"?", "*"},
    {"'a = b", "('a = b)"},
    {"T & F", "(1 & 0)"},
    {"'T | 1", "('T | 1)"},
};

TEST_F(BpReaderTest, OperatorsBindByTheirLevelAndGroupToTheLeft) {
  for (const PrecedenceCase& c : kPrecedence) {
    SCOPED_TRACE(c.expr);
    testutil::reset_bp_state();
    testutil::read_bp(dir_, std::string("void main() begin decl a, b, c, T;\n x := ") + c.expr +
                                ";\nend\n");
    // The program has one function holding one assignment with one target, so the first entry of
    // each list leads straight to the parsed expression.
    EXPECT_EQ(dump_expr(bp_functions->stmt->e.a.asgnlist->expr), c.tree);
  }
}

// Mixed case such as Decl or If stays an ordinary name, and so does end_function in lower case,
// although END_FUNCTION closes the body of main.
TEST_F(BpReaderTest, KeywordsCountInLowerCaseOrInCapitalsOnly) {
  read("DECL Decl, end_function;\n"
       "VOID main() BEGIN DECL If;\n"
       "  IF Decl THEN If := end_function; ELSE SKIP; FI\n"
       "END_FUNCTION\n"
       "BOOL f() BEGIN WHILE (Decl) DO SKIP; OD RETURN T; END\n");
  EXPECT_EQ(names(bp_globals), "end_function Decl");
  // ASSERT rather than EXPECT, since the following lines dereference the pointer.
  ASSERT_NE(bp_functions, nullptr);
  EXPECT_EQ(names(bp_functions->locals), "If");
  EXPECT_EQ(bp_functions->stmt->type, BP_IF);
  ASSERT_NE(bp_functions->next, nullptr);
  EXPECT_EQ(bp_functions->next->num_returns, 1);
}

// Braces and dots are part of a name like {a.b}, and $$ inside c$$x is kept, whereas the stray
// characters between tokens vanish. The carriage returns must not disturb the reading either.
TEST_F(BpReaderTest, CommentsAndOtherCharactersAreSkipped) {
  const std::string dump = read(
      "// a comment line\r\n"
      "decl {a.b}, c$$x, {[*]};\r\n"
      "void main() begin $ # + - . / x := {[*]} & c$$x; // done\r\n"
      "end\r\n");
  EXPECT_EQ(dump,
            "globals {[*]} c$$x {a.b} (3)\n"
            "fun main returns 0 args 0 locals 1 globals 3\n"
            "  locals x\n  parms \n"
            "  -1: assign x:=({[*]} & c$$x)\n");
}

TEST_F(BpReaderTest, AnUndeclaredTargetBecomesALocalOfItsFunction) {
  read("decl g;\n"
       "void f(p) begin decl l; t := p; g := t; u, l := 1, 0; end\n"
       "void main() begin t := g; end\n");
  bp_fun_t f = bp_functions;
  // The four are p, l, t and u; assigning to the declared global g adds none.
  EXPECT_EQ(f->num_locals, 4);
  EXPECT_EQ(names(f->locals), "u t l p");
  // Functions are numbered from 1 in source order, so locals of f carry 1 and those of main carry
  // 2.
  EXPECT_EQ(f->locals->fun, 1);
  bp_fun_t main_fun = f->next;
  EXPECT_EQ(main_fun->num_locals, 1);
  EXPECT_EQ(main_fun->locals->fun, 2);
  // The target of main is main's own t, not f's.
  EXPECT_EQ(main_fun->stmt->e.a.asgnlist->ident, main_fun->locals);
}

// "x1, ..., xn := ..." with n values, the last target written as `last`.
std::string parallel_assignment(int n, const std::string& last) {
  // With n = 2 and last = "x1" the result is "void main() begin x1, x1 := T, T; end". The value
  // count always matches the target count, so a duplicate name is the sole possible reason for
  // rejection.
  std::string targets, values;
  for (int i = 1; i <= n; i++) {
    targets += (i > 1 ? ", " : "") + (i == n ? last : "x" + std::to_string(i));
    values += i > 1 ? ", T" : "T";
  }
  return "void main() begin " + targets + " := " + values + "; end\n";
}

TEST_F(BpReaderTest, ATargetNamedTwiceIsASyntaxErrorInShortAndLongLists) {
  for (int n : {2, 5, 9, 20}) {
    SCOPED_TRACE(n);
    // The duplicate pair is the first and last target, as far apart as the length allows. The read
    // runs in a child process, whose exit leaves this one running.
    EXPECT_EXIT(read(parallel_assignment(n, "x1")), testing::ExitedWithCode(1),
                "^error: parse errors encountered\n$");
    testutil::reset_bp_state();
    // The same length with distinct names must be accepted, which shows that the error above comes
    // from the duplicate and not from the length.
    read(parallel_assignment(n, "x" + std::to_string(n)));
    EXPECT_EQ(bp_functions->num_locals, n);
  }
}

TEST_F(BpReaderTest, LabelsOfDifferentFunctionsDoNotConflict) {
  read("void f() begin L: skip; end\nvoid main() begin L: skip; end\n");
  EXPECT_EQ(text(bp_functions->next->stmt->label), "L");
}

TEST_F(BpReaderTest, AMissingFileIsFatal) {
  // Calls bp_read directly because the read helper would first create the file.
  EXPECT_EXIT(bp_read("no-such.bp"), testing::ExitedWithCode(1),
              "^error: program file no-such.bp not found\n$");
}

}  // namespace
