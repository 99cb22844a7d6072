Es x EF #x.x.(|)*#
