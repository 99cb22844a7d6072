// core/cycle.h: accepting-cycle search over the head graph: the cycle methods
// and the edge methods that the driver chooses.
#pragma once

#include "core/mcheck.h"

void compute_closure(CNodeStruct* snode);
void el_method(CNodeStruct* snode);
void owcty_method(CNodeStruct* snode);
void xb_decomp(CNodeStruct* snode);

HeadStruct* find_direct(HeadStruct** goalptr);
HeadStruct* find_summary(HeadStruct** goalptr);
