EX !a
