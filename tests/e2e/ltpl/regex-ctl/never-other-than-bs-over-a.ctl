EF !#(b)*.a#
