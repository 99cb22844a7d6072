[strategy sequence] push(eax); ret
EF p
