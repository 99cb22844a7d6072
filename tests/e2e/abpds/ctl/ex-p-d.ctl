EX p('d)
