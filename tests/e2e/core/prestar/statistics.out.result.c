
stats-calls.pds     q:error    overall   time:   0.00          memory:    N  Mbytes         