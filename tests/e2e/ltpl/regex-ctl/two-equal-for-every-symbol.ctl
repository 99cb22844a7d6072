As x AG !#x.x.(|)*#
