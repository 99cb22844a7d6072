AG (s || !s)
