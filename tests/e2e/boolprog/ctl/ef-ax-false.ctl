EF AX false
