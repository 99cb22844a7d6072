
/* Result row for calls.pds and the target q:odd: verdict No. */
calls.pds     q:odd      No 
