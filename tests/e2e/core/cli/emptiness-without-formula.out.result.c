
/* Result row with emptiness.abpds alone: neither formula nor verdict follows. */
emptiness.abpds         
