#a-b#
