
/* Result row for frames.pds and the target r:c: verdict Yes. */
frames.pds     r:c      Yes 
