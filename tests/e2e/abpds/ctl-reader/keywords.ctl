[strategy keywords] push(eax)
EF p
