EG p
