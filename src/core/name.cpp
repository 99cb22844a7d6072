// core/name.cpp: the global name table, the name containers and the
// number-to-text conversions.
#include "core/name.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/avl.h"
#include "base/common.h"
#include "base/hashtable.h"

namespace {

// Chains of the name table: keyed by text, doubled before the new name is linked.
struct NameChains : HashTableFields<NameListElement> {
  using Key = const char*;
  // An element carries only its handle, so its text is looked up in name_globals_array. The text
  // therefore has to be in the array before the element can take part in any comparison, and has
  // to stay there as long as the element is in a chain.
  static int compare(const NameListElement& e, const char* key) {
    return std::strcmp(name_globals_array[e.name], key);
  }
  static constexpr HashTableGrowth growth = HashTableGrowth::before_link;
};

HashTable<NameChains> name_chains() {
  return HashTable<NameChains>(name_globals_hash, name_current_size);
}

// FNV-1a over every byte. A hash that doubles at each character keeps only
// the last 32 of them, and the product names of one subformula differ in
// their first characters: all of them would share one chain.
unsigned long name_hash(const char* text) {
  // The hash is kept in uint32_t so that each product wraps at 32 bits, also where unsigned long
  // is wider.
  uint32_t h = 2166136261u;
  for (const char* p = text; *p; p++) {
    // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed and
    // would flip the upper bits of h as well.
    h ^= static_cast<unsigned char>(*p);
    h *= 16777619u;
  }
  return h;
}

constexpr long name_array_step = 1024;
constexpr int name_tree_step = 256;

// Returns the index of `key` in `tree`, or -1 with its insertion place in *place.
// The probe arithmetic is 64-bit: the product of the span and the key offset
// does not fit an int.
int name_tree_search(NameTree tree, Name key, int* place) {
  // From here to each probe d[lo]->name <= key <= d[hi]->name holds, which keeps mid within
  // lo..hi. With the names 2, 5, 9, 20 and key 9, the first probe is 0 + 3 * 7 / 18 = 1. Its name
  // 5 is too small, so lo becomes 2, and the next probe is 2 + 1 * 0 / 11 = 2, a hit.
  const NameNode* d = tree->data;
  int lo = 0;
  int hi = tree->used - 1;
  if (hi < 0 || key < d[lo]->name) {
    *place = 0;
    return -1;
  }
  if (key > d[hi]->name) {
    *place = hi + 1;
    return -1;
  }
  for (;;) {
    int mid = lo;
    // With one entry left the range would be 0 and the division undefined. With two or more it is
    // positive, because the names ascend without duplicates.
    if (lo != hi) {
      int64_t span = static_cast<int64_t>(hi) - lo;
      int64_t offset = static_cast<int64_t>(key) - d[lo]->name;
      int64_t range = static_cast<int64_t>(d[hi]->name) - d[lo]->name;
      mid = lo + static_cast<int>(span * offset / range);
    }
    Name probe = d[mid]->name;
    if (key > probe) {
      lo = mid + 1;
    } else if (key < probe) {
      hi = mid - 1;
    } else {
      return mid;
    }
    if (lo > hi) {
      *place = lo;
      return -1;
    }
    // Moving one bound can leave the key outside the remaining entries. These two tests end the
    // search then, since the neighbour beyond the bound is already known to lie on the other side
    // of the key. For key 7 in 2, 5, 9, 20 the search ends with lo at 2, where 9 is greater, so
    // the place is 2.
    if (key > d[hi]->name) {
      *place = hi + 1;
      return -1;
    }
    if (key < d[lo]->name) {
      *place = lo;
      return -1;
    }
  }
}



/// Every global of name.h, as it stands at start-up: no table.
const common_start_values<name_globals_array, name_globals_alloc, name_globals_used,
                          name_globals_hash, name_current_size, sharp>
    name_start;

/// Releases the texts, the text array and the chains of the table, and leaves
/// no table at all.
void name_release_table() {
  if (name_globals_hash) {
    name_chains().for_each([](NameListElement* e) { common_free(e, sizeof *e); });
    name_chains().destroy();
  }
  for (long n = 0; n < name_globals_used; n++) {
    // The size handed back is recomputed from the text, so an interned text must never be changed
    // in length.
    common_free(name_globals_array[n], std::strlen(name_globals_array[n]) + 1);
  }
  if (name_globals_array) {
    common_free(name_globals_array, static_cast<size_t>(name_globals_alloc) * sizeof(char*));
  }
  name_globals_array = nullptr;
  name_globals_alloc = 0;
  name_globals_used = 0;
}

}  // namespace

// ---- name table --------------------------------------------------------------

void name_global_empty() {
  name_release_table();
  name_chains().create();
  // The release has set name_globals_used to 0, so this first interning takes handle 0. Any name
  // interned before it would take that handle instead.
  name_create("*");
}

void name_reset() {
  // The release has to come first: restoring overwrites the pointers through which the memory is
  // found.
  name_release_table();
  name_start.restore();
}

Name name_create(const char* new_name) {
  HashTable<NameChains> chains = name_chains();
  const unsigned long h = name_hash(new_name);
  HashTable<NameChains>::Slot slot = chains.locate(h, new_name);
  if (slot.found) return (*slot.link)->name;

  const long n = name_globals_used;
  // The first interning also comes through here, with a null array and 0 entries. The array then
  // holds 1024 entries and grows again when handle 1024 is needed.
  if (n == name_globals_alloc) {
    name_globals_alloc += name_array_step;
    name_globals_array = static_cast<char**>(
        common_realloc(name_globals_array, static_cast<size_t>(name_globals_alloc) * sizeof(char*),
                       static_cast<long>(name_array_step * sizeof(char*))));
  }
  // The text is stored before the element is linked, because the chains compare elements through
  // this array.
  name_globals_array[n] = common_strdup(new_name);
  name_globals_used++;

  NameListElement* e = static_cast<NameListElement*>(common_malloc(sizeof(NameListElement)));
  e->name = static_cast<Name>(n);
  e->hash = h;
  chains.link(slot, e, new_name, n);
  return e->name;
}

// ---- NameSet -----------------------------------------------------------------

int name_set_find(NameSet set, Name name) {
  // The descending order allows an early stop: looking for 6 in 9, 5, 2 ends at 5.
  for (; set && set->name >= name; set = set->next) {
    if (set->name == name) return 1;
  }
  return 0;
}

Name name_set_insert(NameSet* name_set, Name new_name) {
  // Walking the address of the link rather than the element lets an insertion at the head, in the
  // middle or at the end use the same two assignments.
  NameSet* link = name_set;
  while (*link && (*link)->name > new_name) link = &(*link)->next;
  if (*link && (*link)->name == new_name) return new_name;
  NameSet e = static_cast<NameSet>(common_malloc(sizeof(NameListElement)));
  e->name = new_name;
  e->hash = 0;
  e->next = *link;
  *link = e;
  return new_name;
}

void name_set_delete(NameSet* set) {
  NameSet e = *set;
  while (e) {
    NameSet next = e->next;
    common_free(e, sizeof *e);
    e = next;
  }
  *set = nullptr;
}

// ---- NameTree ----------------------------------------------------------------

NameNode name_tree_mknode(Name name, Name refname, block_t* block) {
  NameNode node = static_cast<NameNode>(std::malloc(sizeof(NameNodeStruct)));
  if (!node) common_error("cannot allocate heap-space");
  node->name = name;
  node->refname = refname;
  node->block = block;
  return node;
}

void name_tree_insert(NameTree* treeptr, NameNode node) {
  NameTree tree = *treeptr;
  if (!tree) {
    tree = static_cast<NameTree>(common_malloc(sizeof(NameTreeStruct)));
    tree->data = static_cast<NameNode*>(std::malloc(name_tree_step * sizeof(NameNode)));
    if (!tree->data) common_error("cannot allocate heap-space");
    tree->alloc = name_tree_step;
    tree->used = 1;
    tree->data[0] = node;
    *treeptr = tree;
    return;
  }
  int place;
  // The search sets place only when it fails, so the code below relies on a hit ending here.
  if (name_tree_search(tree, node->name, &place) >= 0) {
    common_error("name %s used twice", name_globals_array[node->name]);
  }
  if (tree->used == tree->alloc) {
    tree->alloc += name_tree_step;
    NameNode* data = static_cast<NameNode*>(
        std::realloc(tree->data, static_cast<size_t>(tree->alloc) * sizeof(NameNode)));
    if (!data) common_error("cannot allocate heap-space");
    tree->data = data;
  }
  // The ranges overlap, hence memmove. With 4 entries and place 2, entries 2 and 3 move to 3 and
  // 4; at the end of the array nothing moves.
  std::memmove(tree->data + place + 1, tree->data + place,
               static_cast<size_t>(tree->used - place) * sizeof(NameNode));
  tree->data[place] = node;
  tree->used++;
}

NameNode name_tree_find(NameTree tree, Name name) {
  if (!tree) return nullptr;
  int place;
  int i = name_tree_search(tree, name, &place);
  return i < 0 ? nullptr : tree->data[i];
}

void name_tree_delete(NameTree* tree) {
  NameTree t = *tree;
  if (!t) return;
  // Nodes and array come from malloc and go back through free, while the header is counted and
  // goes through common_free. Mixing the two would upset the memory count.
  for (int i = 0; i < t->used; i++) std::free(t->data[i]);
  std::free(t->data);
  common_free(t, sizeof *t);
  *tree = nullptr;
}

// ---- NameBalTree -------------------------------------------------------------

int name_bal_insert(NameBalTree* tree, Name name) {
  NameBalTree node = *tree;
  if (!node) {
    node = static_cast<NameBalTree>(common_malloc(sizeof(NameBalTreeStruct)));
    node->name = name;
    node->bal = 0;
    node->left = nullptr;
    node->right = nullptr;
    *tree = node;
    return 1;
  }
  if (name == node->name) return 0;
  // A subtree that did not grow leaves every balance above it as it was.
  if (name < node->name) {
    if (!name_bal_insert(&node->left, name)) return 0;
    node->bal = static_cast<signed char>(node->bal - 1);
  } else {
    if (!name_bal_insert(&node->right, name)) return 0;
    node->bal = static_cast<signed char>(node->bal + 1);
  }
  // The balance now includes the growth below. At 0 the shorter side has caught up, so the height
  // is unchanged; at 1 or -1 an even node has become taller, and the caller must adjust its own
  // balance. Inserting 1, 2, 3 brings node 1 to 2, and the left rotation puts 2 on top at the
  // former height, hence the 0.
  switch (node->bal) {
    case 0:
      return 0;
    case 1:
    case -1:
      return 1;
    case 2:
      avl_rotate_left(tree);
      return 0;
    case -2:
      avl_rotate_right(tree);
      return 0;
    default:
      common_error("name_bal_insert: strange bal value; can't happen??");
  }
}

int name_bal_find(NameBalTree tree, Name name) {
  while (tree) {
    if (name == tree->name) return 1;
    tree = name < tree->name ? tree->left : tree->right;
  }
  return 0;
}

void name_bal_delete(NameBalTree* tree) {
  NameBalTree node = *tree;
  if (!node) return;
  name_bal_delete(&node->left);
  name_bal_delete(&node->right);
  common_free(node, sizeof *node);
  *tree = nullptr;
}

void print_bal_tree(NameBalTree tree) {
  // The loop follows the right links and only left subtrees recurse, yet each node is still
  // printed before both of its subtrees.
  for (; tree; tree = tree->right) {
    printf("%s, ", name_globals_array[tree->name]);
    print_bal_tree(tree->left);
  }
}

// ---- NameStack ---------------------------------------------------------------

void name_stack_push(NameStack* stack, Name name, DdNode bdd) {
  NameStack e = static_cast<NameStack>(common_malloc(sizeof(NameStackElement)));
  e->name = name;
  e->bdd = bdd;
  e->next = *stack;
  *stack = e;
}

void name_stack_delete(NameStack* stack) {
  NameStack e = *stack;
  while (e) {
    NameStack next = e->next;
    common_free(e, sizeof *e);
    e = next;
  }
  *stack = nullptr;
}

// ---- numbers as text ---------------------------------------------------------

char* Dec2Hex(int h) {
  // -INT_MIN does not fit an int, so it is refused before the negation below.
  if (h == INT_MIN) common_error("error in Dec2Hex");
  char* text = static_cast<char*>(std::malloc(10));
  if (!text) common_error("cannot allocate heap-space");
  const unsigned int magnitude = static_cast<unsigned int>(h < 0 ? -h : h);
  // The longest result, a minus sign with 8 digits, fills the 10 bytes including the terminator.
  // 26 gives "0000001A" and -26 gives "-000001A".
  if (h >= 0) {
    snprintf(text, 10, "%08X", magnitude);
  } else if (magnitude < 0x10000000u) {
    snprintf(text, 10, "-%07X", magnitude);
  } else {
    // Dropping a significant digit would give two addresses one text.
    snprintf(text, 10, "-%08X", magnitude);
  }
  return text;
}

int Hex2Dec(char* h) {
  // Unsigned arithmetic makes long input wrap instead of overflowing: "1f" gives 1 * 16 + 15 = 31,
  // and "FFFFFFFF" ends as -1. The text is modified, so it must be writable.
  uint32_t value = 0;
  for (char* p = h; *p; p++) {
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    const int c = static_cast<signed char>(*p);
    const int digit = (c >= 'A' && c <= 'F') ? c - 'A' + 10 : c - '0';
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return static_cast<int>(value);
}

char* Dec2Str(int h) {
  // "-2147483648" has 11 characters and needs the twelfth byte for the terminator.
  char* text = static_cast<char*>(std::malloc(12));
  if (!text) common_error("cannot allocate heap-space");
  snprintf(text, 12, "%d", h);
  return text;
}

void deleteSuffix(char* str) {
  // Stopping at i > 1 leaves index 0 untested, so ".cfg" stays whole and an empty text is left
  // alone. "a.b.c" becomes "a.b".
  for (size_t i = std::strlen(str); i > 1; i--) {
    if (str[i - 1] == '.') {
      str[i - 1] = '\0';
      return;
    }
  }
}
