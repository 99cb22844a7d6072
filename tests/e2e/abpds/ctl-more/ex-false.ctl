EX false
