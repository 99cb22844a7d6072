EF t
