AF sharp
