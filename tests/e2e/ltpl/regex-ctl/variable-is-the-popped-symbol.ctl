Es x EF (#x.a# && !#b.a#)
