EF #b.b.a#
