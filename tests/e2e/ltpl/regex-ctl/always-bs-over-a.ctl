AG #(b)*.a#
