// boolprog/bpstruc.h: boolean programs: the records the reader builds (functions,
// variables, uses, expressions, statements) and the analysis records they
// point to, the reader's state, and the reader itself.
//
// Every list is newest first unless a comment says otherwise: targets, values,
// arguments, locals, parameters, results, the globals. Statements of a block
// and functions are in source order. All records live in one arena for the
// whole run; bpstruc_reset releases them together.
#pragma once

#include <cstddef>
#include <cstdio>

#include "core/name.h"

struct block_t;

struct bp_fun_element;
struct bp_ident_element;
struct bp_idref_element;
struct bp_expr_element;
struct bp_stmt_element;
struct bp_funnode_element;
struct bp_funedge_element;
struct bp_flow_element;
struct bp_edge_element;
struct bp_mask_element;
struct bp_name_element;
typedef bp_fun_element* bp_fun_t;
typedef bp_ident_element* bp_ident_t;
typedef bp_idref_element* bp_idref_t;
typedef bp_expr_element* bp_expr_t;
typedef bp_stmt_element* bp_stmt_t;
typedef bp_funnode_element* bp_funnode_t;
typedef bp_funedge_element* bp_funedge_t;
typedef bp_flow_element* bp_flow_t;
typedef bp_edge_element* bp_edge_t;
typedef bp_mask_element* bp_mask_t;
typedef bp_name_element* bp_namelist_t;

/// The number of values a call moves in one step; more go in several steps.
inline constexpr int bp_stepsize = 4;

// ---- program records --------------------------------------------------------------

/// A declared variable or a slot (result "*ret%d", call buffer "*cb%d").
struct bp_ident_element {
  Name varname;
  int index;  ///< the BDD slot, in the global part (scope 0) or the local part
  int fun;    ///< scope: 0 a global or slot, k a variable of the k-th function
  bp_ident_t next;
};

/// One use of a variable, or one element of a value or target list.
struct bp_idref_element {
  bp_ident_t ident;       ///< the variable (null for a value-list element)
  unsigned char primed;   ///< 1: the next-state value (and every target)
  bp_expr_t expr;         ///< the value paired with it
  bp_idref_t next;
};

/// Expression tokens.
enum : unsigned char {
  BP_CONST = 0,
  BP_IDENT = 1,
  BP_NOT = 2,
  BP_EQ = 3,
  BP_NE = 4,
  BP_AND = 5,
  BP_OR = 6,
  BP_IMP = 7,
  BP_ND = 8,      ///< the nondeterministic value "*" / "?"
  BP_CHOOSE = 9,  ///< schoose[left, right]
};

/// An expression node. The first operand slot doubles as a constant's value
/// and a reference's use.
struct bp_expr_element {
  unsigned char token;
  union {
    bp_expr_t left;    ///< operators: the (only, for BP_NOT) left operand
    bp_idref_t idref;  ///< BP_IDENT: the use
    int value;         ///< BP_CONST: 0 or 1
  };
  bp_expr_t right;
};

/// Fatal "can't happen": an expression token that no reader makes.
[[noreturn]] void bp_bad_token();

/// Calls `use(idref)` for every variable use in `expr` (null for none), left
/// operand first: constants and "*" hold none, every operator (schoose
/// included) walks both operands; any other token goes to bp_bad_token.
template <class F>
void bp_for_each_use(bp_expr_t expr, F&& use) {
  while (expr) {
    switch (expr->token) {
      case BP_CONST:
      case BP_ND:
        return;
      case BP_IDENT:
        use(expr->idref);
        return;
      case BP_NOT:
      case BP_EQ:
      case BP_NE:
      case BP_AND:
      case BP_OR:
      case BP_IMP:
      case BP_CHOOSE:
        bp_for_each_use(expr->left, use);
        expr = expr->right;  // BP_NOT has none
        break;
      default:
        bp_bad_token();
    }
  }
}

/// Statement types.
enum : unsigned char {
  BP_ASSIGN = 0,
  BP_CALL = 1,
  BP_ASSERT = 2,
  BP_ASSUME = 3,
  BP_CONSTRAIN = 4,
  BP_PRINT = 5,
  BP_IF = 6,
  BP_WHILE = 7,
  BP_RETURN = 8,
  BP_SKIP = 9,
  BP_GOTO = 10,
};

/// The goto flag of a statement with two targets.
inline constexpr int BP_GOTO_TWO = 12341234;

/// Assignments, calls, returns, gotos.
struct bp_exprstmt_element {
  bp_idref_t asgnlist;  ///< targets (assignment, call) or returned values
  bp_idref_t fmllist;   ///< call: the argument values
  Name label;           ///< call: the callee; goto: the (first) target
  Name label2;          ///< goto: the second target
  int flag;             ///< goto: BP_GOTO_TWO with a second target, else 0
};

/// Conditions and structured statements.
struct bp_control_element {
  union {
    bp_expr_t expr;        ///< the condition or relation
    bp_idref_t printlist;  ///< BP_PRINT: the printed values
  };
  bp_stmt_t thenstmt;  ///< if: the then-branch; while: the body
  bp_stmt_t elsestmt;  ///< if: the else statements, a nested BP_IF (elsif), or null
};

union bp_stmtdata {
  bp_exprstmt_element a;
  bp_control_element c;
};

/// A statement. `label` is a user label (a Name, positive), -k for the k-th
/// statement without one, or 0.
struct bp_stmt_element {
  Name label;
  unsigned char type;
  bp_stmtdata e;
  unsigned char* live;  ///< the live locals after it (by position in locals), or null
  bp_flow_t fn1;        ///< the flow node of its own label, or null
  bp_namelist_t aliases;  ///< further labels written before it, newest first
  /// 1 on the constrain statement of `x := e constrain(c)`, which the
  /// assignment before it and it make one step.
  unsigned char paired;
  bp_stmt_t next;
};

/// A plain list of names.
struct bp_name_element {
  Name name;
  bp_namelist_t next;
};

/// A function, in source order through `next`.
struct bp_fun_element {
  Name funname;
  int num_returns;  ///< 0 void, 1 bool, N bool<N>
  int num_args;
  int num_locals;   ///< parameters plus declared and implicit locals
  int num_globals;  ///< globals; the call graph may lower it to the used ones
  bp_ident_t locals;   ///< implicit locals, then declared ones, then the parameters
  bp_ident_t returns;  ///< "*ret%d" slots, the last result at the head
  bp_ident_t parms;    ///< the parameters, the last at the head
  bp_ident_t callbuf;  ///< one call-buffer slot per entry of locals, same order
  bp_expr_t enforce;   ///< null without one
  bp_funnode_t funnode;
  bp_stmt_t stmt;  ///< the first statement of the body
  bp_fun_t next;
  bp_mask_t pe_mask, se_mask, is_mask;
  block_t* pblock;  ///< its locals as a printout block (made on first use), or null
};

// ---- analysis records (filled by boolprog/bpanal.h) ----------------------------

/// A call-graph node, one per function.
struct bp_funnode_element {
  bp_fun_t fun;
  int lowpt, dfsnum, comp;  ///< component search; dfsnum 0: main never reaches it
  unsigned char* usedglob;  ///< with mod/ref: 1 per global slot it uses (or its callees)
  bp_funedge_t edges;       ///< calls it makes, one per distinct callee
  bp_funnode_t stack;       ///< the component search's stack
  bp_funedge_t calls;       ///< its call sites, through nextcall
  bp_edge_t returns;        ///< its return statements
};

struct bp_funedge_element {
  bp_funnode_t fn;  ///< the callee
  bp_stmt_t stmt;   ///< the call statement
  bp_funedge_t next;
  bp_funedge_t nextcall;
};

/// The distance of a flow node that no search reached.
inline constexpr int BP_NO_DISTANCE = 134217727;

/// A flow node: one per statement label of a function, and its exit.
struct bp_flow_element {
  int distance;
  bp_edge_t edges;  ///< reversed: one per statement that leads here
  unsigned char* live;
  unsigned char in_worklist;
  bp_flow_t next_in_wl;
  bp_fun_t fun;
  Name label;
};

struct bp_edge_element {
  bp_stmt_t stmt;    ///< the statement that makes the step
  bp_flow_t target;  ///< the node the step starts from
  bp_edge_t next;
};

// ---- reader state -----------------------------------------------------------------

inline constinit bp_fun_t bp_functions = nullptr;  ///< source order
inline constinit bp_ident_t bp_globals = nullptr;
inline constinit int bp_numglobals = 0;
inline constinit int bp_funcount = -1;  ///< -1 before the globals, 0 during them, k in function k
inline constinit int bp_labelcount = 0;  ///< anonymous labels handed out (the translation goes on)
inline constinit bp_ident_t bp_decls = nullptr;  ///< variables of the current scope
inline constinit int bp_declcount = 0;
inline constinit bp_ident_t bp_parms = nullptr;
inline constinit int bp_doing_parms = 0;
inline constinit int bp_line = 1;    ///< the scanner's line
inline constinit int bp_column = 1;  ///< the scanner's column

/// Reads the boolean program `filename` into the records and stops there
/// (parse_bp without the translation). Fatal "program file %s not found" and
/// "parse errors encountered" as parse_bp.
void bp_read(const char* filename);


// ---- the reader's own pair (bplex.l, bpparse.y) -------------------------------------

/// The generated parser; 0 when the whole program was read.
int bpparse();
/// The error report: flushes standard output and prints "Line %d: syntax
/// error, token: %s.\n" with bp_line and the current token's text on it.
void bperror(const char* info);
/// Points the scanner at `file`; bp_scan_done releases its buffer.
void bp_scan_file(FILE* file);
void bp_scan_done();

// ---- records ----------------------------------------------------------------------

/// `bytes` of zeroed counted memory that lives until bpstruc_reset.
void* bp_alloc(size_t bytes);

template <class T>
T* bp_new() {
  return static_cast<T*>(bp_alloc(sizeof(T)));
}

/// Releases every record and puts the reader state back.
void bpstruc_reset();
