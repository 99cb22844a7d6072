EF #a.b.(|)*#
