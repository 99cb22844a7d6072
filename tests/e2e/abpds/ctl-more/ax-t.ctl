AX t
