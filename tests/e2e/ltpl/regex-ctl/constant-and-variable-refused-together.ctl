Es x AG !#b.(a.c+x.d)#
