// core/cycle.h: accepting-cycle search over the head graph: the strongly
// connected components, the edge methods that turn one component into a cycle
// graph, the flip elimination and the cover, the cycle methods that run on a
// cycle graph, and the choice of one valuation out of a set.
#pragma once

#include "core/bdd.h"
#include "core/heads.h"
#include "core/mcheck.h"
#include "dd/dd.h"

struct CEdgeStruct;
typedef CNodeStruct* CNode;
typedef CEdgeStruct* CEdge;

/// One node of a cycle graph: a head of the component being examined. Plain
/// heap allocation (new/delete), owned by the edge method that built it.
/// Every BDD field is DD_NONE or holds one reference.
struct CNodeStruct {
  Head head;       ///< the head it stands for
  CEdge bkedges;   ///< edges entering this node, through their `nextfrom`
  CEdge fwedges;   ///< edges leaving this node, through their `nextto`
  DdNode z;        ///< result: the valuations with which the head repeats
  DdNode y, x, w;  ///< work sets of the cycle methods
  CNode next;      ///< next node of the graph's node list
  CNode stack;     ///< work-stack link
  char flag;       ///< on the work stack
};

/// One edge of a cycle graph. Owned by its `from` node (freed with it).
struct CEdgeStruct {
  CNode from, to;
  CEdge nextfrom;  ///< next edge in to->bkedges
  CEdge nextto;    ///< next edge in from->fwedges
  char b;          ///< accepting
  DdNode e;        ///< the relation: before on pp/y', after on p/y (referenced)
};

// ---- component search ------------------------------------------------------------

inline constinit int dfs_count = 0;         ///< last visit number given
inline constinit int dfs_comp = 0;          ///< last component number given
inline constinit Head dfs_stack = nullptr;  ///< the search stack, through Head.stack
inline constinit Head dfs_found = nullptr;  ///< heads of the kept components, through Head.stack

/// Resets the search state and numbers the components of the heads reachable
/// from `v` over their leaving rules (Tarjan). Every reached head gets its
/// visit number `dfsnum`, its `lowpt` and a component number `comp`; a
/// component that an accepting rule from inside it enters is kept: its number
/// stays positive and its heads go in front of dfs_found, one component after
/// another (the last finished first). Other components get the negated
/// number. Unreached heads keep comp 0. Allocates only a private stack.
void dfs_search(Head v);

/// Examines every kept component with mc_edgemethod (first abstracting the
/// lower pushed frame's locals from the push rules entering component heads)
/// and returns the goal: a repeating head (post* only; none under pre*,
/// where the edge methods put the repeating valuations into mc_trans). With
/// post* and demand the walk stops at the first component with a repeating
/// head; otherwise the goal is the last one found. The goal's `trans` is set
/// to a new reference to its repeating valuations (`repeat`).
Head find_cycles();

// ---- edge methods (mc_edgemethod) ------------------------------------------------

/// The direct method: one node per head of the component at *goalptr (a head
/// of dfs_found), one edge per rule inside it; advances *goalptr past the
/// component. Under post* each repeating head's `repeat` becomes a new
/// reference to its valuations and the last one (the first with demand) is
/// returned; under pre* each gets the transition (state, symbol, "__s__") of
/// mc_trans with them, and none is returned. Rule relations are not changed.
Head find_direct(Head* goalptr);

/// The summary method: computes the cover of the component, renames the
/// relations of the rules entering its heads with mc_perm3 (find_cycles
/// renames them back) and examines each cover head on a one-node graph of its
/// loop summaries. Results as find_direct.
Head find_summary(Head* goalptr);

/// Holds constant, on every edge of the graph `snode`, each bit that the
/// edges can change only one way (mc_elimstuff). Replaces edge relations (the
/// old references are released); rule relations are not touched.
void eliminate_stuff(CNode snode);

/// The changes that `rel` allows for the bit pair (`before`, `after`), two
/// variables of mc_mgr: bit 0 for 1 to 0, bit 1 for 0 to 1. Keeps all
/// references.
int find_flip(DdNode rel, DdNode before, DdNode after);

/// Marks the cover of the component whose first head in dfs_found is `start`
/// in the heads' `lowpt` (1 or the search's non-zero lowpt: in the cover; 0:
/// not). Leaves `dfsnum` 0 and `vstack` null on every head of the component.
void find_cover(Head start);

/// With the marks as they stand, tries to mark k more candidates from `start`
/// onward (through `vstack`) so that the marks are a cover; `vstart` is the
/// whole candidate list. Returns 1 with the marks left set, else 0 with them
/// as they were.
int find_k_cover(int k, Head start, Head vstart);

/// 1 if, walking rules backwards from `start` inside its component (a rule
/// entering a marked head only when it is not accepting), `goal` is met.
/// Uses `dfsnum` as a visit mark and leaves it 0.
int find_circle(Head start, Head goal);

/// Renames by `perm` the relation of every rule entering the heads of the
/// chain from `head` through `stack`: only the heads of head's component when
/// `comp` is not 0, the whole chain when it is 0.
void rename_rules(Head head, DdPerm perm, int comp);

// ---- cycle methods (mc_cyclemethod) ----------------------------------------------
//
// Each takes the first node of a node list and returns 1 when some node's `z`
// ends non-false, else 0. On return every node's `z` holds a reference to its
// result; `y`, `x` and `w` are released (DD_NONE). With post* and demand a
// method may stop at the first repeating valuation, leaving later results
// false.

/// Closure over relations: z(a) = the valuations that return to a with
/// themselves over a path whose last edge is accepting.
char compute_closure(CNode snode);
/// Emerson-Lei fixpoint: z(a) = the valuations that can reach an accepting
/// cycle; narrow with check_for_real_cycles.
char el_method(CNode snode);
/// As el_method, trimming the valuations without successors at each round.
char owcty_method(CNode snode);
/// Symbolic decomposition into strongly connected components: z(a) = the
/// valuations of a that lie in a component of the valuation graph with an
/// accepting edge inside it.
char xb_decomp(CNode snode);

/// Narrows z(n) (n a node of the graph `snode`) to the valuations that return
/// to n with themselves over a path whose last edge is accepting; with post*
/// and demand, to the first non-empty part of them found, or to false.
void check_for_real_cycles(CNode snode, CNode n);

/// Empties the work stack *cstack, sets every node's `y` to false and clears
/// its flag.
void init_y_stack(CNode snode, CNode* cstack);
/// Takes over the reference to `e`: when it is not false, node->y grows by it
/// and, when that changed y, the node is pushed on *cstack unless it is on it.
void add_y_edge(CNode node, DdNode e, CNode* cstack);
/// Releases every node's `y`.
void clear_y_stack(CNode snode);

// ---- choosing one valuation --------------------------------------------------------

/// The six valuation groups: group g lists the copies
/// fovars[g][0 .. fovars_count[g]-1] (addresses of the layout's copy arrays);
/// bit k of fologlo[g] is set when the k-th copy is a local copy (local_vars
/// bits), clear for a global copy (global_vars bits).
inline constexpr int fo_groups = 6;
inline constexpr int fo_maxcopies = 5;
inline constexpr DdNode** fovars[fo_groups][fo_maxcopies] = {
    {&pvars, &yvars},
    {&pvars, &yvars, &qvars},
    {&pvars, &yvars, &qvars, &yppvars},
    {&pvars, &yvars, &ppvars, &yppvars, &qvars},
    {&ppvars, &ypvars, &qvars, &ypppvars},
    {&pvars, &yvars, &ypvars, &qvars, &ypppvars},
};
inline constexpr int fovars_count[fo_groups] = {2, 3, 4, 5, 4, 5};
inline constexpr int fologlo[fo_groups] = {2, 2, 10, 10, 10, 22};

/// Per group, BDD index -> rank of that variable among the group's variables
/// in ascending index order, -1 outside the group (bdd_layout_nvars entries,
/// owned by this module and rebuilt by find_one_init).
inline constinit int* foperm[fo_groups] = {};

/// Builds foperm for the current layout (releasing an earlier one).
void find_one_init();

/// One valuation of `bdd` as a cube over every variable of `group` (0 to 5):
/// walking from the root, the 1-branch unless it is the constant false;
/// group variables on a 1-branch are 1, every other group variable 0. Returns
/// a new reference (false when `bdd` is false); `bdd` keeps its reference.
/// Needs find_one_init for the current layout.
DdNode find_one(DdNode bdd, int group);
