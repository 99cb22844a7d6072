
/* Result row for calls.pds and the target q:done: verdict Yes. */
calls.pds     q:done      Yes 
