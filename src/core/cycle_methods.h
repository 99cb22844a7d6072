// core/cycle_methods.h: the cycle graph of one head-graph component, the
// cycle methods that run on it (closure, Emerson-Lei, OWCTY, decomposition),
// the real-cycle check and the work stack they share, and the choice of one
// valuation out of a set.
#pragma once

#include "core/bdd.h"
#include "core/heads.h"
#include "core/mcheck.h"
#include "dd/dd.h"

// ---- cycle graphs ----------------------------------------------------------------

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
/// What check_for_real_cycles gives node by node, for every node of the graph
/// `snode` at once, from one decomposition into components (each
/// component's valuations entered over an accepting edge from inside it):
/// the same sets, without a backward search per repeating node. Not for post*
/// with demand, which stops at the first part found. Needs find_one_init.
void real_cycles_at_once(CNode snode);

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
