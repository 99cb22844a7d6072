(EX a) || (E x send('c, x))
