
/* Result row that names the model alternate.abpds and nothing else. */
alternate.abpds         
