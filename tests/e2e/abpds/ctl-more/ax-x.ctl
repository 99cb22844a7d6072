AX x
