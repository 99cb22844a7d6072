EX a
