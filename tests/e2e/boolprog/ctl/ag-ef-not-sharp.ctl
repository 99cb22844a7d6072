AG EF !sharp
