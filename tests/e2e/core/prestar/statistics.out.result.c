
/* Result row for stats-calls.pds and q:error, with time and memory placeholders. */
stats-calls.pds     q:error    overall   time:   T          memory:    N  Mbytes         
