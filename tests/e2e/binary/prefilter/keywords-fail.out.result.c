
/* Result row for prog.exe and keyword-box.ctpl: verdict No, then 9. */
prog.exe     keyword-box.ctpl       No       9    
