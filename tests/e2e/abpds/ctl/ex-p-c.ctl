EX p('c)
