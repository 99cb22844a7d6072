{g} G
