// boolprog/bpctl.h: a boolean program as an alternating system for CTL
// checks: its control flow alone, as the product with the formula.
#pragma once

/// Builds mc_abpds from the records read by bp_read: one control state
/// "-q-", main's first symbol over `sharp` at the start, one transition per
/// statement step without conditions (both branches of every if and while,
/// every goto target; an assignment and its constrain are one step), a push
/// per call and a pop per return and function exit. Only the call graph
/// runs; functions main never calls are skipped. The user labels become
/// atoms: each names the symbols of the statements it is written before, in
/// every function.
void bp_create_abpds();
