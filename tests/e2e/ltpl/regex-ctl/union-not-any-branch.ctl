!#a+b.c#
