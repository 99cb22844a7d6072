
/* Result row for stay.pds and g.ltpl, with verdict Yes. */
stay.pds     g.ltpl      Yes 
