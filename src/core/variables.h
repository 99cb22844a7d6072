// core/variables.h: the variable blocks of a model, variable occurrences,
// named properties and the integer constants.
#pragma once

#include "core/name.h"
#include "dd/dd.h"

struct FormulaTreeStruct;
typedef FormulaTreeStruct* FormulaTree;

struct ident_t;
struct prop_t;

/// A variable block: the global variables, or those of one local section.
/// Counted memory (common_malloc(sizeof(block_t))).
struct block_t {
  Name procname;    ///< the procedure; 0 for the global block and unnamed sections
  NameSet names;    ///< stack symbols of the procedure (empty for the global block)
  ident_t* idents;  ///< the variables, in declaration order once declared
  block_t* next;
  prop_t* props;  ///< properties compiled for this block
};

/// A declared variable. Its bits are consecutive from `index` in its block,
/// (type or 1) * (dim or 1) of them; an integer lies most significant bit
/// first, and array element k starts at index + (k - lo) * (type or 1).
/// Counted memory (common_malloc(sizeof(ident_t))).
struct ident_t {
  Name varname;
  int type;  ///< 0 for a boolean, else the width in bits (below 32)
  int dim;           ///< number of array elements; 0 for a scalar
  int lo, hi;        ///< first and last array index
  int index;         ///< position of the first bit in the block
  ident_t* next;
};

/// One occurrence of a variable in an expression. Counted memory
/// (common_malloc(sizeof(identref_t))).
struct identref_t {
  ident_t* ident;    ///< the declared variable
  DdNode* context;   ///< the copy of BDD variables the occurrence reads
  int value;         ///< value assigned while expressions are enumerated; 0 at rest
  int maxval;        ///< number of values: 2^type, or 2 for a boolean
  FormulaTree sub;   ///< subscript term of an integer array element, else null
  identref_t* next;  ///< next occurrence of the chain being collected
};

/// A named property: a quoted atom with its expression tree, or its copy
/// compiled for one block. Counted memory (common_malloc(sizeof(prop_t))).
struct prop_t {
  Name prop;         ///< the atom text, quotes included
  FormulaTree tree;  ///< the expression; not kept in compiled copies
  DdNode cond;       ///< referenced BDD of the compiled property; DD_NONE before
  prop_t* next;
};

/// A defined constant, or a quantifier variable with its range. Counted
/// memory (common_malloc(sizeof(const_t))).
struct const_t {
  Name name;
  int value;         ///< the constant, or the variable's current value
  int lower, upper;  ///< inclusive range of a quantifier variable
  const_t* next;
};

// ---- the model's variables (set by the model readers) ------------------------
/// All blocks: the global block first, then the local ones, last declared first.
inline constinit block_t* mc_blocks = nullptr;
/// Each stack symbol of a local section to its block; other symbols belong to
/// the global block.
inline constinit NameTree mc_localtree = nullptr;
/// The local block with the most bits (the first in mc_blocks on a tie).
inline constinit block_t* mc_maxblock = nullptr;
inline constinit int global_vars = 0;  ///< bits of the global block
inline constinit int local_vars = 0;   ///< most bits of a local block; 0 without

// ---- constants -----------------------------------------------------------------
/// Defined constants (-D options, then the model's defines), newest first;
/// scanners take the first match, so a later definition hides earlier ones.
inline constinit const_t* constlist = nullptr;
/// Quantifier variables in scope at the current point of a parse, innermost
/// first.
inline constinit const_t* quantlist = nullptr;

/// Puts every global of this header back to start-up. Releases constlist's
/// constants and the tree mc_localtree (not the blocks it names). mc_blocks,
/// mc_maxblock and quantlist are only emptied: the blocks belong to the model
/// reader (pdsread_reset releases them) or to whoever built them, and the
/// quantifier records to the nodes of the trees being read.
void variables_reset();

/// Adds the constant of a -D option text "Dname=number" at the head of
/// constlist: the name is the text between the first character and the first
/// '=', the value the decimal number prefix after it (0 without digits,
/// saturated at INT_MAX/INT_MIN). Overwrites that '=' in `s` with the end of
/// text. Fatal without '=': "'=' expected in define". The new const_t is
/// counted memory and stays on the list.
void define_value(char* s);
