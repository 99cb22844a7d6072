As x AG !#x#
