
/* Result row for toggle.pds and the formula [] <> p: verdict No. */
toggle.pds     [] <> p      No 
