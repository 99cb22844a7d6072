AG (B -> AF LOOP)
