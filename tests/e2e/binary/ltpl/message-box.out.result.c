
/* Result row for prog.exe and box.ltpl: 9, then No three times. */
prog.exe     box.ltpl       9      No   No    No    
