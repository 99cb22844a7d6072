// core/name.h: the global name table (interned texts as integer handles), the
// small containers of names, and the number-to-text conversions for addresses.
#pragma once

#include "dd/dd.h"

/// The handle of an interned text: dense from 0 in the order of first interning,
/// never freed. 0 is "*", which also stands for "no name".
typedef int Name;

struct block_t;
struct ValListStruct;
typedef ValListStruct* ValList;

// ---- name table --------------------------------------------------------------

/// One element of a hash chain of the name table, or of a NameSet. In the name
/// table `hash` is the text's full hash; a NameSet does not use it.
struct NameListElement {
  Name name;
  unsigned long hash;
  NameListElement* next;
};
/// A list of names in descending order without duplicates; null is empty.
typedef NameListElement* NameSet;

/// Texts by handle: `name_globals_array[n]` is the text of n. The array of
/// pointers may move when a name is added (read it afresh after interning);
/// the texts themselves never move.
inline constinit char** name_globals_array = nullptr;
inline constinit long name_globals_alloc = 0;  ///< entries of name_globals_array
inline constinit long name_globals_used = 0;   ///< names interned so far
/// Hash chains, each sorted by text in descending strcmp order.
inline constinit NameListElement** name_globals_hash = nullptr;
inline constinit long name_current_size = 0;  ///< buckets of name_globals_hash

/// The handle of the bottom-of-stack symbol "sharp"; 0 until a reader sets it.
inline constinit Name sharp = 0;

/// Empties the table (1024 counted buckets, no text array yet) and interns "*"
/// as handle 0. A table left by an earlier call is released first. sharp is
/// kept.
void name_global_empty();

/// Releases the table (the texts, the text array and the chains) and puts
/// every global above back to start-up: no table, and sharp 0. Every Name held
/// anywhere is meaningless afterwards, so reset the holders first; no name
/// can be interned until name_global_empty makes a new table.
void name_reset();

/// The handle of `new_name`, interning a counted copy of it when it is new.
/// The caller keeps `new_name`.
Name name_create(const char* new_name);

// ---- NameSet -----------------------------------------------------------------

/// 1 if `name` is in `set`, else 0.
int name_set_find(NameSet set, Name name);
/// Adds `new_name` at its place unless present (a counted element) and returns it.
Name name_set_insert(NameSet* name_set, Name new_name);
/// Releases every element and leaves the set empty.
void name_set_delete(NameSet* set);

// ---- NameTree: a sorted array searched by interpolation -----------------------

/// Maps `name` to a second name and a variable block.
struct NameNodeStruct {
  Name name;
  Name refname;
  block_t* block;
};
typedef NameNodeStruct* NameNode;

/// Nodes in ascending order of `name`, without duplicates; a null tree is empty.
struct NameTreeStruct {
  int used;
  int alloc;
  NameNode* data;
};
typedef NameTreeStruct* NameTree;

/// A new node with these fields (uncounted; the tree that takes it owns it).
NameNode name_tree_mknode(Name name, Name refname, block_t* block);
/// Inserts `node` at its place, taking ownership; creates the tree (counted
/// header, uncounted array) when *treeptr is null. A name already present is
/// fatal: "name %s used twice".
void name_tree_insert(NameTree* treeptr, NameNode node);
/// The node of `name`, or null.
NameNode name_tree_find(NameTree tree, Name name);
/// Releases every node, the array and the header, and leaves the tree empty.
void name_tree_delete(NameTree* tree);

// ---- NameBalTree: an AVL tree of names ---------------------------------------

struct NameBalTreeStruct {
  Name name;
  signed char bal;  ///< height of the right subtree minus that of the left
  NameBalTreeStruct* left;
  NameBalTreeStruct* right;
};
typedef NameBalTreeStruct* NameBalTree;

/// Inserts `name` (a counted node) unless present. Returns 1 when the subtree at
/// *tree grew in height, else 0.
int name_bal_insert(NameBalTree* tree, Name name);
/// 1 if `name` is in `tree`, else 0.
int name_bal_find(NameBalTree tree, Name name);
/// Releases every node and leaves the tree empty.
void name_bal_delete(NameBalTree* tree);
/// Prints the names of `tree` as "%s, " in pre-order on standard output.
void print_bal_tree(NameBalTree tree);

// ---- NameStack ---------------------------------------------------------------

/// One symbol of a start stack; the list head is the top.
struct NameStackElement {
  Name name;
  DdNode bdd;  ///< as given: the stack holds no reference
  NameStackElement* next;
};
typedef NameStackElement* NameStack;

/// Pushes `name` with `bdd` (a counted element; no reference is taken).
void name_stack_push(NameStack* stack, Name name, DdNode bdd);
/// Releases every element (not the BDDs) and leaves the stack empty.
void name_stack_delete(NameStack* stack);

// ---- NameTreeList ------------------------------------------------------------

/// One regular predicate of a stack automaton with the tree of its accepting
/// states.
struct NameTreeListStruct {
  Name name;
  ValList valList;
  int length;
  NameBalTree tree;
  NameTreeListStruct* next;
};
typedef NameTreeListStruct* NameTreeList;

// ---- numbers as text ---------------------------------------------------------

/// 8 upper-case hexadecimal digits of |h|, zero-padded. A negative h below
/// 0x10000000 in size puts "-" in place of the first digit; a larger one is
/// "-" followed by all 8 digits. INT_MIN is fatal: "error in Dec2Hex".
/// Returns malloc'd text; the caller frees it with free().
char* Dec2Hex(int h);
/// Upper-cases `h` in place and reads it as hexadecimal (A to F are 10 to 15,
/// any other character counts as its code minus that of '0'; wraps at 32 bits).
int Hex2Dec(char* h);
/// `h` in decimal. Returns malloc'd text; the caller frees it with free().
char* Dec2Str(int h);
/// Cuts `str` in place at its last '.', the first character excluded.
void deleteSuffix(char* str);
