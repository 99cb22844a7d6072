AG (s || t)
