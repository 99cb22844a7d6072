AX (t || u)
