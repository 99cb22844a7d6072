
/* Result row for prog.exe and keyword-box.ltpl: 9, then a single No. */
prog.exe     keyword-box.ltpl       9       No    
