EX s
