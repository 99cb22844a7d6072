EF (t && a)
