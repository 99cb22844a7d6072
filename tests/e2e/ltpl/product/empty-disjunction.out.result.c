
/* Result row for stay.pds and empty.ltpl, with verdict No. */
stay.pds     empty.ltpl      No 
